#include "SymbolText.h"

#include <algorithm>

namespace quorbel {

namespace {

// The bytes a sequence takes after its lead byte, and the range its first continuation byte
// must lie in, which rules out overlong forms, surrogates and codes above U+10FFFF at once.
struct Lead {
  uint8_t continuations;  // 0xFF: no lead byte
  uint8_t low, high;      // of the first continuation byte
};

constexpr Lead LeadOf(unsigned char byte) {
  if (byte < 0x80) return {0, 0, 0};
  if (byte < 0xC2) return {0xFF, 0, 0};  // a continuation byte, or the lead of an overlong pair
  if (byte < 0xE0) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};  // not into the surrogates
  if (byte < 0xF0) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte < 0xF4) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};  // not above U+10FFFF
  return {0xFF, 0, 0};
}

// The size of the character whose lead byte is `byte`, in a text known to be valid UTF-8.
size_t SequenceSize(char byte) {
  const unsigned char b = static_cast<unsigned char>(byte);
  return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

}  // namespace

size_t Utf8Characters(const char* text, size_t size) {
  size_t characters = 0;
  size_t at = 0;
  while (at < size) {
    // A run of ASCII is counted eight bytes at a time: accented texts are mostly ASCII.
    if (at + 8 <= size && IsAscii(text + at, 8)) {
      at += 8;
      characters += 8;
      continue;
    }
    const Lead lead = LeadOf(static_cast<unsigned char>(text[at]));
    if (lead.continuations == 0xFF || lead.continuations >= size - at) return kNotUtf8;
    if (lead.continuations > 0) {
      const unsigned char first = static_cast<unsigned char>(text[at + 1]);
      if (first < lead.low || first > lead.high) return kNotUtf8;
      for (size_t k = 2; k <= lead.continuations; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return kNotUtf8;
      }
    }
    at += 1 + lead.continuations;
    ++characters;
  }
  return characters;
}

size_t BufferCutOfLongText(std::string_view text) {
  size_t cut = kSymbolBufferText;
  // A cut before anything but a continuation byte falls between characters however the text
  // is counted; only a text that is valid UTF-8 is cut back to the character's start.
  if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) return cut;
  if (Utf8Characters(text.data(), text.size()) == kNotUtf8) return cut;
  while ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

size_t FitText(char* buffer, size_t wanted, size_t& bytes) {
  const size_t size = strnlen(buffer, kSymbolBufferText);
  if (Utf8Characters(buffer, size) == kNotUtf8) {
    const size_t kept = std::min(size, wanted);
    FillSpaces(buffer + kept, wanted - kept);
    bytes = wanted;
    return wanted;
  }
  size_t at = 0;
  size_t characters = 0;
  while (characters < wanted && at < size) {
    at += SequenceSize(buffer[at]);
    ++characters;
  }
  // n characters of a text of wide characters may not fit in the buffer: the spaces then fill
  // it, and the field holds as many characters as fit.
  const size_t spaces = std::min(wanted - characters, kSymbolBufferText - at);
  FillSpaces(buffer + at, spaces);
  bytes = at + spaces;
  return characters + spaces;
}

size_t FormatNumber(int64_t value, int width, char* out) {
  width = std::clamp(width, 1, 10);
  // Negating in unsigned arithmetic stays defined for INT64_MIN, whose magnitude no int64_t holds.
  uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value)
                                 : static_cast<uint64_t>(value);
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  size_t length = 0;
  if (value < 0) out[length++] = '-';
  for (int i = count; i < width; ++i) out[length++] = '0';
  while (count > 0) out[length++] = digits[--count];
  return length;
}

}  // namespace quorbel
