#include "NetSortKey.h"

#include "NaturalOrder.h"

namespace quorbel {

NetSortKey MakeNetSortKey(std::string_view name, Id net) {
  // Natural order is costly on texts spread over a large design, and most net names already
  // differ within their first two dozen bytes.
  unsigned char bytes[sizeof(NetSortKey::prefix)];
  NaturalOrderPrefix(name, bytes, sizeof bytes);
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
