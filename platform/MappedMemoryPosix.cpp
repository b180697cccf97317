/*
 * Takes whole pages from private anonymous mmap and asks linux_extras first for resizing and
 * advice. When that answers kNotHere, resizing falls back to munmap or a copy; the advice calls
 * have no fallback and pass its answer on.
 */
#include "MappedMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "LinuxExtras.h"

namespace platform {

void* MapPages(size_t bytes) noexcept {
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap fails with MAP_FAILED, which is not null.
  return pages == MAP_FAILED ? nullptr : pages;
}

void UnmapPages(void* pages, size_t bytes) noexcept { ::munmap(pages, bytes); }

bool ResizePages(void*& pages, size_t old_bytes, size_t new_bytes) noexcept {
  switch (linux_extras::Resize(pages, old_bytes, new_bytes)) {
    case linux_extras::Remapped::kDone: return true;
    case linux_extras::Remapped::kFailed: return false;
    case linux_extras::Remapped::kNotHere: break;
  }
  if (new_bytes <= old_bytes) {
    // Shrinking 3 pages to 1 unmaps the last 2; equal sizes skip munmap, which rejects a zero
    // length.
    if (new_bytes < old_bytes) ::munmap(static_cast<char*>(pages) + new_bytes, old_bytes - new_bytes);
    return true;
  }
  // The old mapping goes only after the copy, so a refusal here leaves it and `pages` untouched.
  void* moved = MapPages(new_bytes);
  if (moved == nullptr) return false;
  std::memcpy(moved, pages, old_bytes);
  ::munmap(pages, old_bytes);
  pages = moved;
  return true;
}

bool ReleasePages(void* pages, size_t bytes) noexcept {
  // POSIX's own advice, posix_madvise(POSIX_MADV_DONTNEED), promises nothing about what the
  // pages hold after, and glibc ignores it for that reason.
  return linux_extras::DiscardPages(pages, bytes);
}

bool FaultInPages(void* pages, size_t bytes) noexcept {
  return linux_extras::PopulateWrite(pages, bytes);
}

bool AdviseHugePages(void* pages, size_t bytes) noexcept {
  return linux_extras::AdviseHugePages(pages, bytes);
}

}  // namespace platform
