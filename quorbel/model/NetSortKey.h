#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "Design.h"

namespace quorbel {

/// A net's place in natural order as far as the start of its name decides it, and the net.
struct NetSortKey {
  /// Compared as a whole, a smaller prefix means an earlier name; equal prefixes decide nothing.
  std::array<uint64_t, 3> prefix;
  Id net;
};

/// The sort key of net `net` named `name`.
NetSortKey MakeNetSortKey(std::string_view name, Id net);

}  // namespace quorbel
