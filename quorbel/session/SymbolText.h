#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The texts a row is made of: symbol buffers, the short copies and padding that fill them and
// the stream, and numbers at a width. Every row calls these many times, so the copies are
// written out for the short sizes that rows have.

namespace quorbel {

/// A symbol buffer holds this many characters and a NUL; no buffer is read or written past it.
inline constexpr size_t kSymbolBufferText = 255;

/// The text of the symbol buffer `buffer`: up to its first NUL, at most kSymbolBufferText.
inline std::string_view BufferText(const char* buffer) {
  return std::string_view(buffer, strnlen(buffer, kSymbolBufferText));
}

/// Texts up to this long are copied inline; most texts of a row are.
inline constexpr size_t kShortText = 32;

/// Copies `size` bytes, at most kShortText, as a few overlapping moves: for texts this short a
/// call to memcpy, or the string instruction the compiler picks for copies of bounded size,
/// costs more than the copy.
inline void CopyShortText(char* out, const char* in, size_t size) {
  if (size >= 16) {
    char head[16], tail[16];
    std::memcpy(head, in, 16);
    std::memcpy(tail, in + size - 16, 16);
    std::memcpy(out, head, 16);
    std::memcpy(out + size - 16, tail, 16);
  } else if (size >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, in, 8);
    std::memcpy(&tail, in + size - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + size - 8, &tail, 8);
  } else if (size >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, in, 4);
    std::memcpy(&tail, in + size - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + size - 4, &tail, 4);
  } else if (size > 0) {
    out[0] = in[0];
    out[size / 2] = in[size / 2];
    out[size - 1] = in[size - 1];
  }
}

/// Writes `count` spaces, at most 255, in overlapping moves of up to 16: the columns a row pads
/// are narrow, and a memset of bounded size becomes a string instruction that costs more.
inline void FillSpaces(char* out, size_t count) {
  static constexpr char kSpaces[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (count >= 16) {
    for (size_t done = 0; done + 16 < count; done += 16) std::memcpy(out + done, kSpaces, 16);
    std::memcpy(out + count - 16, kSpaces, 16);
  } else if (count >= 8) {
    std::memcpy(out, kSpaces, 8);
    std::memcpy(out + count - 8, kSpaces, 8);
  } else if (count >= 4) {
    std::memcpy(out, kSpaces, 4);
    std::memcpy(out + count - 4, kSpaces, 4);
  } else if (count > 0) {
    out[0] = out[count / 2] = out[count - 1] = ' ';
  }
}

/// The bytes of `word` that are NUL, each marked by its top bit (a mark above a NUL may be
/// false, which is no matter where only whether there is one is asked).
template <typename Word>
constexpr Word NulBytes(Word word) {
  constexpr Word kOnes = static_cast<Word>(~Word{0}) / 0xFF;
  return static_cast<Word>((word - kOnes) & ~word & (kOnes << 7));
}

/// CopyShortText that also tells whether none of the `size` bytes copied is a NUL, from the
/// very words it moves, so that a text whose length is known only as a likely one is proved
/// at the cost of the copy. Reads and writes those bytes and no others.
inline bool CopyShortTextWithoutNul(char* out, const char* in, size_t size) {
  if (size >= 16) {
    uint64_t word[4];
    std::memcpy(&word[0], in, 8);
    std::memcpy(&word[1], in + 8, 8);
    std::memcpy(&word[2], in + size - 16, 8);
    std::memcpy(&word[3], in + size - 8, 8);
    std::memcpy(out, &word[0], 8);
    std::memcpy(out + 8, &word[1], 8);
    std::memcpy(out + size - 16, &word[2], 8);
    std::memcpy(out + size - 8, &word[3], 8);
    return (NulBytes(word[0]) | NulBytes(word[1]) | NulBytes(word[2]) | NulBytes(word[3])) == 0;
  }
  if (size >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, in, 8);
    std::memcpy(&tail, in + size - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + size - 8, &tail, 8);
    return (NulBytes(head) | NulBytes(tail)) == 0;
  }
  if (size >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, in, 4);
    std::memcpy(&tail, in + size - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + size - 4, &tail, 4);
    return (NulBytes(head) | NulBytes(tail)) == 0;
  }
  if (size > 0) {
    out[0] = in[0];
    out[size / 2] = in[size / 2];
    out[size - 1] = in[size - 1];
    return in[0] != '\0' && in[size / 2] != '\0' && in[size - 1] != '\0';
  }
  return true;
}

/// Whether the `size` bytes at `text` lie in one page of memory: if the first is readable, so
/// are all of them, whatever the text's owner did with the memory around it.
inline bool WithinOnePage(const char* text, size_t size) {
  constexpr uintptr_t kPage = 4096;  // the smallest page of the machines this runs on
  return (reinterpret_cast<uintptr_t>(text) & (kPage - 1)) + size <= kPage;
}

// Texts are bytes as the netlist holds them. KiCad writes UTF-8, and a column is made of
// characters, not bytes: where a text is valid UTF-8 its lengths and cuts count characters, so
// that no cut splits one; a text that is not (an older design in an 8-bit code page) is counted
// byte by byte, as it always was. Nearly every text of a design is ASCII, where the two counts
// agree, so each operation asks that first, eight bytes at a time, and decodes only the rest.

/// Whether none of the `size` bytes at `text` has its top bit set: an ASCII text, whose
/// characters are its bytes. Reads those bytes and no others.
inline bool IsAscii(const char* text, size_t size) {
  constexpr uint64_t kTopBits = 0x8080808080808080u;
  if (size >= 8) {
    uint64_t bits = 0, word;
    for (size_t at = 0; at + 8 < size; at += 8) {
      std::memcpy(&word, text + at, 8);
      bits |= word;
    }
    std::memcpy(&word, text + size - 8, 8);
    return ((bits | word) & kTopBits) == 0;
  }
  if (size >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, text, 4);
    std::memcpy(&tail, text + size - 4, 4);
    return ((head | tail) & 0x80808080u) == 0;
  }
  unsigned bits = 0;
  for (size_t i = 0; i < size; ++i) bits |= static_cast<unsigned char>(text[i]);
  return (bits & 0x80) == 0;
}

/// Whether the first `size` bytes at `text` are ASCII, reading `room` bytes there (at least
/// `size`): which words are read, and so every branch taken, follow `room` alone, so that a
/// caller whose room is one column's width on every call takes the same way whatever its
/// texts' sizes, where a branch on each text's size cost a row more than the test itself. The
/// bytes from `size` on count for nothing and may hold anything.
inline bool IsAsciiPrefix(const char* text, size_t size, size_t room) {
  // A mask of the first n bytes of a word as memory holds them; n beyond the word means all.
  const auto first64 = [](size_t n) -> uint64_t {
    if constexpr (std::endian::native == std::endian::little) {
      return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
    } else {
      return n >= 8 ? ~uint64_t{0} : ~(~uint64_t{0} >> (8 * n));
    }
  };
  const auto first32 = [](size_t n) -> uint32_t {
    if constexpr (std::endian::native == std::endian::little) {
      return n >= 4 ? ~uint32_t{0} : (uint32_t{1} << (8 * n)) - 1;
    } else {
      return n >= 4 ? ~uint32_t{0} : ~(~uint32_t{0} >> (8 * n));
    }
  };
  const auto from = [size](size_t at) { return size > at ? size - at : 0; };
  if (room >= 8) {
    uint64_t bits = 0, word;
    for (size_t at = 0; at + 8 < room; at += 8) {
      std::memcpy(&word, text + at, 8);
      bits |= word & first64(from(at));
    }
    std::memcpy(&word, text + room - 8, 8);
    bits |= word & first64(from(room - 8));
    return (bits & 0x8080808080808080u) == 0;
  }
  if (room >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, text, 4);
    std::memcpy(&tail, text + room - 4, 4);
    return (((head & first32(from(0))) | (tail & first32(from(room - 4)))) & 0x80808080u) == 0;
  }
  unsigned bits = 0;
  for (size_t i = 0; i < room; ++i) bits |= i < size ? static_cast<unsigned char>(text[i]) : 0u;
  return (bits & 0x80) == 0;
}

/// What Utf8Characters gives for a text that is not valid UTF-8.
inline constexpr size_t kNotUtf8 = SIZE_MAX;

/// The number of characters (code points) of the `size` bytes at `text` when they are valid
/// UTF-8, else kNotUtf8: a continuation byte without its lead, a sequence cut short, an
/// overlong form, a surrogate or a code above U+10FFFF.
size_t Utf8Characters(const char* text, size_t size);

/// The length of a text as columns count it: its characters where it is valid UTF-8, else its
/// bytes.
inline size_t TextLength(const char* text, size_t size) {
  if (IsAscii(text, size)) return size;
  const size_t characters = Utf8Characters(text, size);
  return characters != kNotUtf8 ? characters : size;
}

/// How many bytes of `text` a symbol buffer takes: the whole of a text that fits, else its
/// first kSymbolBufferText bytes, or fewer where the cut would fall inside a character of a
/// valid UTF-8 text.
size_t BufferCutOfLongText(std::string_view text);
inline size_t BufferCut(std::string_view text) {
  return text.size() <= kSymbolBufferText ? text.size() : BufferCutOfLongText(text);
}

/// PadSpaces of a buffer whose first `wanted` bytes are not all ASCII: fits the text to
/// `wanted` characters, or bytes where it is not valid UTF-8, cut between characters and
/// filled with spaces up to kSymbolBufferText bytes at most. Sets `bytes` to the new text's
/// size, without writing its NUL; the characters it holds.
size_t FitText(char* buffer, size_t wanted, size_t& bytes);

/// `value` with at least `width` digits (taken between 1 and 10), leading zeros after any minus
/// sign; writes no NUL. The number of characters written into `out`, which holds 32.
size_t FormatNumber(int64_t value, int width, char* out);

}  // namespace quorbel
