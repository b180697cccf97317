#pragma once

#include <cstddef>

// Memory taken from the system in whole pages, and the advice the system may take about it.
// Sizes and addresses are whole pages of 4 KiB, on every system this builds for.

namespace platform {

/// Maps `bytes` of fresh memory that reads as zero; null where the system refuses.
void* MapPages(size_t bytes) noexcept;

/// Gives back the whole of what MapPages or ResizePages mapped, `bytes` long.
void UnmapPages(void* pages, size_t bytes) noexcept;

/// Makes the mapping `pages`, `old_bytes` long, `new_bytes` long, keeping what it holds up to
/// the shorter of the two; fresh bytes read as zero. Shrinking keeps the place; growing may
/// move it, and `pages` is then its new place: the kernel moves the pages where it can
/// (mremap), else they are copied to a fresh mapping. False, with the mapping as it was, where
/// the system refuses.
bool ResizePages(void*& pages, size_t old_bytes, size_t new_bytes) noexcept;

/// Gives the pages back to the system but keeps them mapped, so that they read as zero when
/// next touched; also for pages of the heap, such as a vector's spare capacity. A hint: false
/// where the system does not take it back, and the pages keep what they held.
bool ReleasePages(void* pages, size_t bytes) noexcept;

/// Faults the pages in, writable, without writing them, so that their clearing is done now,
/// on this thread; false where that cannot be done without writing them, and the pages are
/// faulted in when they are first written.
bool FaultInPages(void* pages, size_t bytes) noexcept;

/// Asks for huge pages behind the pages. A hint: false where the system has no such advice.
bool AdviseHugePages(void* pages, size_t bytes) noexcept;

}  // namespace platform
