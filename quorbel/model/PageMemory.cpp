#include "PageMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

// The thread sanitizer does not see mremap: the pages that it gives back keep the accesses of
// their last owner in the sanitizer's books, and when the kernel hands them to a buffer of
// another thread, that thread's first writes are taken for a race. Under the sanitizer a buffer
// moves by a fresh mapping, a copy and munmap, and shrinks by munmap, which it sees.
#if defined(__SANITIZE_THREAD__)
#define QUORBEL_SEES_NO_MREMAP 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUORBEL_SEES_NO_MREMAP 1
#endif
#endif

namespace quorbel {

void AdviseHugePages(void* mapping, size_t bytes) {
  ::madvise(mapping, bytes, MADV_HUGEPAGE);  // a hint only
}

void AdviseHugePagesWithin(const void* begin, size_t bytes) {
  const auto start = reinterpret_cast<uintptr_t>(begin);
  const uintptr_t first = (start + kHugePageSize - 1) & ~uintptr_t{kHugePageSize - 1};
  const uintptr_t last = (start + bytes) & ~uintptr_t{kHugePageSize - 1};
  if (first < last) AdviseHugePages(reinterpret_cast<void*>(first), last - first);
}

void ReleasePages(void* pages, size_t bytes) {
  ::madvise(pages, bytes, MADV_DONTNEED);  // a hint only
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
        ::madvise(static_cast<char*>(range.begin) + from, to - from, MADV_POPULATE_WRITE);
      }
    }
  }
}

void* MapPages(size_t bytes) {
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return pages;
}

void UnmapPages(void* pages, size_t bytes) noexcept { ::munmap(pages, bytes); }

MappedBuffer::~MappedBuffer() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
}

bool MappedBuffer::Resize(size_t bytes) {
  const size_t capacity = (bytes + kPageSize - 1) / kPageSize * kPageSize;
#if defined(QUORBEL_SEES_NO_MREMAP)
  if (data_ != nullptr && capacity <= capacity_) {
    if (capacity < capacity_) ::munmap(data_ + capacity, capacity_ - capacity);
    capacity_ = capacity;
    return true;
  }
  if (data_ != nullptr) {
    void* memory =
        ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    std::memcpy(memory, data_, capacity_);
    ::munmap(data_, capacity_);
    data_ = static_cast<char*>(memory);
    capacity_ = capacity;
    return true;
  }
#endif
  void* memory =
      data_ == nullptr
          ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
          : ::mremap(data_, capacity_, capacity, capacity > capacity_ ? MREMAP_MAYMOVE : 0);
  if (memory == MAP_FAILED) return false;
  data_ = static_cast<char*>(memory);
  capacity_ = capacity;
  return true;
}

}  // namespace quorbel
