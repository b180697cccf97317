#include "NaturalOrder.h"

#include <algorithm>
#include <cstring>

namespace quorbel {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Compare the runs as numbers without converting them, so no run is too long: past the
      // leading zeros the longer run is the larger number, runs of one length compare by bytes.
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      size_t a_end = i;
      size_t b_end = j;
      while (a_end < a.size() && IsDigit(a[a_end])) ++a_end;
      while (b_end < b.size() && IsDigit(b[b_end])) ++b_end;
      const size_t a_len = a_end - i;
      const size_t b_len = b_end - j;
      if (a_len != b_len) return a_len < b_len ? -1 : 1;
      if (a_len != 0) {
        const int order = std::memcmp(a.data() + i, b.data() + j, a_len);
        if (order != 0) return order < 0 ? -1 : 1;
      }
      i = a_end;
      j = b_end;
      continue;
    }
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  const bool a_left = i < a.size();
  const bool b_left = j < b.size();
  if (a_left == b_left) return 0;
  return a_left ? 1 : -1;
}

void NaturalOrderPrefix(std::string_view text, unsigned char* out, size_t size) {
  // Other bytes stand for themselves, and a digit run becomes a marker byte for its length
  // without leading zeros, then its digits. The markers lie among the digits ('0' + length,
  // '9' with the length in eight more bytes for runs of nine digits or more), so a run meets
  // any other byte as its first digit would. Padding with zero bytes is safe: a text ends only
  // where the other text's next byte is a text byte or a marker, never a zero byte of a length.
  std::fill(out, out + size, static_cast<unsigned char>(0));
  size_t used = 0;
  const auto put = [out, size, &used](unsigned char byte) {
    if (used < size) out[used++] = byte;
  };
  for (size_t i = 0; i < text.size() && used < size;) {
    if (!IsDigit(text[i])) {
      put(static_cast<unsigned char>(text[i++]));
      continue;
    }
    while (i < text.size() && text[i] == '0') ++i;
    size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    const size_t length = end - i;
    put(static_cast<unsigned char>('0' + std::min<size_t>(length, 9)));
    if (length >= 9) {
      const uint64_t beyond = length - 9;
      for (int shift = 56; shift >= 0; shift -= 8) put(static_cast<unsigned char>(beyond >> shift));
    }
    for (; i < end && used < size; ++i) put(static_cast<unsigned char>(text[i]));
  }
}

uint64_t NaturalOrderWord(std::string_view text) {
  // The same bytes as NaturalOrderPrefix gives, put straight into the word: a sort makes one
  // for every pin of a design.
  uint64_t word = 0;
  int free = 64;  // bits of the word not yet taken, from the lowest
  const auto put = [&word, &free](unsigned char byte) {
    free -= 8;
    word |= uint64_t{byte} << free;
  };
  for (size_t i = 0; i < text.size() && free > 0;) {
    if (!IsDigit(text[i])) {
      put(static_cast<unsigned char>(text[i++]));
      continue;
    }
    while (i < text.size() && text[i] == '0') ++i;
    size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end - i >= 9) {
      // A run of nine digits or more carries its length in eight more bytes: such a text, rare
      // among pin numbers, takes the general way.
      unsigned char bytes[8];
      NaturalOrderPrefix(text, bytes, sizeof bytes);
      word = 0;
      for (const unsigned char byte : bytes) word = word << 8 | byte;
      return word;
    }
    put(static_cast<unsigned char>('0' + (end - i)));
    for (; i < end && free > 0; ++i) put(static_cast<unsigned char>(text[i]));
    i = end;
  }
  return word;
}

}  // namespace quorbel
