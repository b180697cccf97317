#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorbel {

/// Compares two texts in natural order: a run of ASCII digits compares by its numeric value
/// ("R2" before "R10"; "007" equals "7"), everything else byte by byte as unsigned char.
/// Gives a negative number, 0 or a positive number. Digit runs of any length work.
int NaturalCompare(std::string_view a, std::string_view b);

/// Writes the first `size` bytes of a byte string whose plain order is natural order, made
/// from `text`, to `out`, padded with zero bytes: wherever those bytes of two texts differ,
/// they order the texts as NaturalCompare does; where they are the same they decide nothing.
/// Comparing them is far cheaper than NaturalCompare, so a sort makes them once for each text.
void NaturalOrderPrefix(std::string_view text, unsigned char* out, size_t size);

/// The first eight of those bytes as one word, the first byte highest, for texts as short as
/// most pin numbers: wherever two words differ, they order their texts as NaturalCompare does.
uint64_t NaturalOrderWord(std::string_view text);

/// `c` in lower case where it is an ASCII capital letter; every other byte as it is.
inline char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Whether two texts are equal but for the case of ASCII letters.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  }
  return true;
}

}  // namespace quorbel
