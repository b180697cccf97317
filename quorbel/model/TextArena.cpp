#include "TextArena.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace quorbel {
namespace {

// Offsets are 32 bits wide.
constexpr size_t kMostBytes = std::numeric_limits<uint32_t>::max();
// The first mapping: a small design's texts fit in it.
constexpr size_t kFirstBytes = 64 * 1024;

}  // namespace

bool TextArena::Reserve(size_t bytes) {
  bytes = std::min(bytes, kMostBytes);
  if (bytes <= buffer_.capacity()) return true;
  if (!buffer_.Resize(bytes)) return false;
  // Texts are read at random across a large design, where a TLB miss on each would cost more
  // than a huge page; a small design keeps small pages and does not take a whole huge page for
  // a few kilobytes of text. The whole mapping is named, for the kernel can move only a mapping
  // that the advice has not split.
  if (buffer_.capacity() >= 2 * kHugePageSize) {
    AdviseHugePages(buffer_.data(), buffer_.capacity());
  }
  return true;
}

TextRef TextArena::Store(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > kMostBytes - used_) {
    throw std::length_error("the design has more than 4 GiB of texts");
  }
  if (text.size() > buffer_.capacity() - used_ &&
      !Reserve(std::max({used_ + text.size(), 2 * buffer_.capacity(), kFirstBytes}))) {
    throw std::bad_alloc();
  }
  const TextRef stored{static_cast<uint32_t>(used_), static_cast<uint32_t>(text.size())};
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
  return stored;
}

void TextArena::ReleaseUnusedPages() {
  const PageRange unused = PagesAhead(buffer_.capacity());
  if (unused.bytes > 0) ReleasePages(unused.begin, unused.bytes);
}

PageRange TextArena::PagesAhead(size_t bytes) const {
  const auto begin = reinterpret_cast<uintptr_t>(buffer_.data());
  const uintptr_t first = (begin + used_ + kPageSize - 1) & ~uintptr_t{kPageSize - 1};
  const uintptr_t last = (begin + std::min(bytes, buffer_.capacity())) & ~uintptr_t{kPageSize - 1};
  if (buffer_.data() == nullptr || first >= last) return {};
  return {reinterpret_cast<void*>(first), last - first};
}

}  // namespace quorbel
