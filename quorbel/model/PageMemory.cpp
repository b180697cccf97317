#include "PageMemory.h"

#include <algorithm>
#include <new>

#include "MappedMemory.h"

namespace quorbel {

void AdviseHugePages(void* mapping, size_t bytes) {
  platform::AdviseHugePages(mapping, bytes);  // a hint only
}

void AdviseHugePagesWithin(const void* begin, size_t bytes) {
  const auto start = reinterpret_cast<uintptr_t>(begin);
  const uintptr_t first = (start + kHugePageSize - 1) & ~uintptr_t{kHugePageSize - 1};
  const uintptr_t last = (start + bytes) & ~uintptr_t{kHugePageSize - 1};
  if (first < last) AdviseHugePages(reinterpret_cast<void*>(first), last - first);
}

void ReleasePages(void* pages, size_t bytes) {
  platform::ReleasePages(pages, bytes);  // a hint only
}

void Prefault::FaultIn(const PageRange* ranges, size_t count) {
  // A step takes a huge page of the largest range: large enough that a system call per range
  // and step costs nothing beside the clearing, small enough that the caller, starting at the
  // same time, soon finds itself behind.
  size_t largest = 0;
  for (size_t i = 0; i < count; ++i) largest = std::max(largest, ranges[i].bytes);
  const size_t steps = std::max<size_t>(1, largest / kHugePageSize);
  for (size_t step = 0; step < steps; ++step) {
    if (stop_.load(std::memory_order_relaxed)) return;
    for (size_t i = 0; i < count; ++i) {
      const PageRange& range = ranges[i];
      const auto cut = [&range, steps](size_t at) {
        return at == steps ? range.bytes : (range.bytes / steps * at) & ~(kPageSize - 1);
      };
      const size_t from = cut(step);
      const size_t to = cut(step + 1);
      if (from < to) {
        platform::FaultInPages(static_cast<char*>(range.begin) + from, to - from);
      }
    }
  }
}

void* MapPages(size_t bytes) {
  void* pages = platform::MapPages(bytes);
  if (pages == nullptr) throw std::bad_alloc();
  return pages;
}

void UnmapPages(void* pages, size_t bytes) noexcept { platform::UnmapPages(pages, bytes); }

MappedBuffer::~MappedBuffer() {
  if (data_ != nullptr) platform::UnmapPages(data_, capacity_);
}

bool MappedBuffer::Resize(size_t bytes) {
  const size_t capacity = (bytes + kPageSize - 1) / kPageSize * kPageSize;
  void* memory = data_;
  if (memory == nullptr) {
    memory = platform::MapPages(capacity);
    if (memory == nullptr) return false;
  } else if (!platform::ResizePages(memory, capacity_, capacity)) {
    return false;
  }
  data_ = static_cast<char*>(memory);
  capacity_ = capacity;
  return true;
}

}  // namespace quorbel
