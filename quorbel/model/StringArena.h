#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "PageMemory.h"

namespace quorbel {

/// Owns texts that are reached by views; the views it hands out stay valid as long as it lives.
class StringArena {
 public:
  /// Copies `text` into the arena and returns the stable copy.
  std::string_view Store(std::string_view text);

 private:
  // A block is one huge page, aligned as one, so that many texts read at random can be backed
  // by huge pages (see Store).
  static constexpr size_t kBlockSize = kHugePageSize;
  struct FreeBlock {
    void operator()(char* block) const noexcept;
  };
  std::vector<std::unique_ptr<char[], FreeBlock>> blocks_;
  size_t used_ = kBlockSize;  // of the last block; full until the first Store
};

}  // namespace quorbel
