#include "MappedMemory.h"

#include <windows.h>

#include <cstring>

namespace platform {

void* MapPages(size_t bytes) noexcept {
  return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void UnmapPages(void* pages, size_t) noexcept { ::VirtualFree(pages, 0, MEM_RELEASE); }

bool ResizePages(void*& pages, size_t old_bytes, size_t new_bytes) noexcept {
  // A reservation cannot grow, and is given back whole: shrinking decommits the tail, which
  // UnmapPages releases with the rest.
  if (new_bytes <= old_bytes) {
    if (new_bytes < old_bytes) {
      ::VirtualFree(static_cast<char*>(pages) + new_bytes, old_bytes - new_bytes, MEM_DECOMMIT);
    }
    return true;
  }
  void* moved = MapPages(new_bytes);
  if (moved == nullptr) return false;
  std::memcpy(moved, pages, old_bytes);
  UnmapPages(pages, old_bytes);
  pages = moved;
  return true;
}

// Windows' ways of giving pages back (MEM_RESET, DiscardVirtualMemory) leave what they read
// undefined, and decommitting a heap's pages would break the heap: they are kept.
bool ReleasePages(void*, size_t) noexcept { return false; }

bool FaultInPages(void*, size_t) noexcept { return false; }

bool AdviseHugePages(void*, size_t) noexcept { return false; }

}  // namespace platform
