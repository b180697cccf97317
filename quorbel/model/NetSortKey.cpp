#include "NetSortKey.h"

#include <algorithm>

namespace quorbel {

NetSortKey MakeNetSortKey(std::string_view name, Id net) {
  // Natural order is costly on texts spread over a large design, and most net names already
  // differ within their first two dozen bytes. So each name becomes, once, the start of a byte
  // string whose plain order is natural order: other bytes stand for themselves, and a digit
  // run becomes a marker byte for its length without leading zeros, then its digits. The
  // markers lie among the digits ('0' + length, '9' with the length in eight more bytes for
  // runs of nine digits or more), so a run meets any other byte as its first digit would.
  unsigned char bytes[sizeof(NetSortKey::prefix)] = {};
  size_t used = 0;
  const auto put = [&bytes, &used](unsigned char byte) {
    if (used < sizeof bytes) bytes[used++] = byte;
  };
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < name.size() && used < sizeof bytes;) {
    if (!is_digit(name[i])) {
      put(static_cast<unsigned char>(name[i++]));
      continue;
    }
    while (i < name.size() && name[i] == '0') ++i;
    size_t end = i;
    while (end < name.size() && is_digit(name[end])) ++end;
    const size_t length = end - i;
    put(static_cast<unsigned char>('0' + std::min<size_t>(length, 9)));
    if (length >= 9) {
      const uint64_t beyond = length - 9;
      for (int shift = 56; shift >= 0; shift -= 8) put(static_cast<unsigned char>(beyond >> shift));
    }
    for (; i < end; ++i) put(static_cast<unsigned char>(name[i]));
  }
  // Padding with zero bytes is safe: a name ends only where the other name's next byte is a
  // text byte or a marker, never a zero byte of a length.
  NetSortKey key{};
  for (size_t word = 0; word < key.prefix.size(); ++word) {
    uint64_t value = 0;
    for (size_t k = 0; k < 8; ++k) value = value << 8 | bytes[word * 8 + k];
    key.prefix[word] = value;
  }
  key.net = net;
  return key;
}

}  // namespace quorbel
