#include "PageMemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <vector>

#include "MappedMemory.h"

// Which pages are in memory is mincore's to tell, which Windows does not have: these cases are
// built where it is.

namespace quorbel {
namespace {

/// How many of the `pages` pages at `begin` are in memory.
size_t ResidentPages(const void* begin, size_t pages) {
  std::vector<unsigned char> resident(pages);
  if (::mincore(const_cast<void*>(begin), pages * kPageSize, resident.data()) != 0) return 0;
  size_t count = 0;
  for (const unsigned char page : resident) count += page & 1;
  return count;
}

/// Whether this kernel faults pages in on advice; where it does not, nothing is faulted in ahead.
bool KernelFaultsIn() {
  void* page = MapPages(kPageSize);
  const bool done = platform::FaultInPages(page, kPageSize);
  UnmapPages(page, kPageSize);
  return done;
}

// Every page of every range is in memory once the thread is done, the last pages of the largest
// range as the first of the smallest; a stopped thread is done, and a later start goes on.
TEST(PrefaultTest, FaultsInEveryRangeAndStopsWhenAsked) {
  if (!KernelFaultsIn()) GTEST_SKIP() << "the system cannot fault pages in without writing them";
  constexpr size_t kRanges[] = {kHugePageSize / 4, 6 * kHugePageSize, kPageSize};
  std::vector<std::vector<char>> stores;
  std::array<PageRange, 3> ranges{};
  for (size_t i = 0; i < 3; ++i) {
    stores.emplace_back().reserve(kRanges[i] + kPageSize);
    ranges[i] = LeadingPages(stores[i], kRanges[i] + kPageSize);
  }
  Prefault prefault;
  prefault.Start(ranges);
  prefault.Stop();
  EXPECT_FALSE(prefault.started());
  prefault.Start(ranges);
  prefault.Wait();
  for (const PageRange& range : ranges) {
    EXPECT_EQ(range.bytes / kPageSize, ResidentPages(range.begin, range.bytes / kPageSize));
  }
}

// Pages beyond the items go back to the system, and read as zero when the items grow into
// them; the items themselves stay.
TEST(ReleasePagesBeyondTest, GivesBackOnlyThePagesBeyondTheItems) {
  if (!KernelFaultsIn()) GTEST_SKIP() << "the system cannot fault pages in without writing them";
  std::vector<uint32_t> items;
  items.reserve(16 * kPageSize / sizeof(uint32_t));
  const PageRange all = LeadingPages(items, items.capacity());
  {
    Prefault prefault;
    prefault.Start(std::array<PageRange, 1>{all});
  }
  const size_t pages = all.bytes / kPageSize;
  ASSERT_EQ(pages, ResidentPages(all.begin, pages));
  const size_t kept = 3 * kPageSize / sizeof(uint32_t) + 7;
  for (uint32_t k = 0; k < kept; ++k) items.push_back(k * 7u);
  ReleasePagesBeyond(items, items.size());
  // The pages that hold items stay, up to the one that holds the last of them.
  const auto first = reinterpret_cast<uintptr_t>(all.begin);
  const auto end = reinterpret_cast<uintptr_t>(items.data() + items.size());
  EXPECT_EQ((end - first + kPageSize - 1) / kPageSize, ResidentPages(all.begin, pages));
  for (uint32_t k = 0; k < kept; ++k) ASSERT_EQ(k * 7u, items[k]) << k;
  while (items.size() < items.capacity()) items.push_back(5);
  EXPECT_EQ(5u, items.back());
}

}  // namespace
}  // namespace quorbel
