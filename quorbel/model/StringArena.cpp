#include "StringArena.h"

#include <cstring>
#include <new>

namespace quorbel {
namespace {

constexpr std::align_val_t kBlockAlignment{kHugePageSize};

char* NewBlock(size_t size) { return static_cast<char*>(::operator new[](size, kBlockAlignment)); }

}  // namespace

void StringArena::FreeBlock::operator()(char* block) const noexcept {
  ::operator delete[](block, kBlockAlignment);
}

std::string_view StringArena::Store(std::string_view text) {
  if (text.empty()) return {};
  // A long text gets a block of its own, put before the current one so that the current block
  // stays open for the small texts that follow; this also bounds the space a long text can waste.
  if (text.size() > kBlockSize / 4) {
    std::unique_ptr<char[], FreeBlock> block(NewBlock(text.size()));
    std::memcpy(block.get(), text.data(), text.size());
    const char* data = block.get();
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(block));
    return {data, text.size()};
  }
  if (kBlockSize - used_ < text.size()) {
    std::unique_ptr<char[], FreeBlock> block(NewBlock(kBlockSize));
    // Small designs fit in the first block and keep small pages, so that they do not take a
    // whole huge page for a few kilobytes of text; from the second block on, texts are reached
    // at random across megabytes, and a TLB miss on each would cost more than the page.
    if (!blocks_.empty()) AdviseHugePagesWithin(block.get(), kBlockSize);
    blocks_.push_back(std::move(block));
    used_ = 0;
  }
  char* data = blocks_.back().get() + used_;
  std::memcpy(data, text.data(), text.size());
  used_ += text.size();
  return {data, text.size()};
}

}  // namespace quorbel
