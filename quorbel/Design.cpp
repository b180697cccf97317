#include "Design.h"

#include <cstring>

namespace quorbel {

std::string_view StringArena::Store(std::string_view text) {
  if (text.empty()) return {};
  // A long text gets a block of its own, put before the current one so that the current block
  // stays open for the small texts that follow; this also bounds the space a long text can waste.
  if (text.size() > kBlockSize / 4) {
    auto block = std::make_unique<char[]>(text.size());
    std::memcpy(block.get(), text.data(), text.size());
    const char* data = block.get();
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(block));
    return {data, text.size()};
  }
  if (kBlockSize - used_ < text.size()) {
    blocks_.push_back(std::make_unique<char[]>(kBlockSize));
    used_ = 0;
  }
  char* data = blocks_.back().get() + used_;
  std::memcpy(data, text.data(), text.size());
  used_ += text.size();
  return {data, text.size()};
}

}  // namespace quorbel
