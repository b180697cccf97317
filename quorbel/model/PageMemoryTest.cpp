/*
 * Exercises the page-backed storage against real mappings: arrays filled with defaults or left
 * zeroed, a buffer that is resized and moved, the page arithmetic on a vector's capacity, and
 * faulting in beside a writer. Sizes run from nothing or a single item up to several huge pages,
 * so both the plain path and the one that asks for huge pages are taken. The checks look at
 * contents, sizes and addresses, not at whether the kernel followed a hint, so they hold with
 * plain pages too.
 */
#include "PageMemory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "MappedMemory.h"

namespace quorbel {
namespace {

// Both defaults are non-zero, so items filled with `T{}` cannot be mistaken for the zero bytes of
// a fresh mapping.
struct Slot {
  uint32_t tag = 7;
  int32_t id = -1;
};

TEST(MappedArrayTest, HoldsDefaultItemsAndMovesWhole) {
  // 6 MiB of 8-byte slots, 786432 of them, which is past the one huge page from which the
  // constructor asks for huge pages.
  const size_t huge = 3 * kHugePageSize / sizeof(Slot);
  for (const size_t size : {size_t{0}, size_t{1}, size_t{1000}, huge}) {
    SCOPED_TRACE(size);
    MappedArray<Slot> array(size);
    ASSERT_EQ(size, array.size());
    for (const Slot& slot : array) ASSERT_TRUE(slot.tag == 7 && slot.id == -1);
    if (size > 0) array[size - 1].id = 5;
    MappedArray<Slot> moved = std::move(array);
    EXPECT_TRUE(array.empty());
    ASSERT_EQ(size, moved.size());
    if (size > 0) {
      EXPECT_EQ(5, moved[size - 1].id);
    }
    array = std::move(moved);  // and back, over the emptied one
    EXPECT_EQ(size, array.size());
  }
}

// Zeroed items are all zero bits, however large the array, and can be written as any.
TEST(MappedArrayTest, ZeroedItemsAreZeroBits) {
  for (const size_t size : {size_t{1}, size_t{1000}, 3 * kHugePageSize / sizeof(Slot)}) {
    SCOPED_TRACE(size);
    MappedArray<Slot> array = MappedArray<Slot>::Zeroed(size);
    ASSERT_EQ(size, array.size());
    for (const Slot& slot : array) ASSERT_TRUE(slot.tag == 0 && slot.id == 0);
    array[size / 2].id = 9;
    EXPECT_EQ(9, array[size / 2].id);
  }
  EXPECT_TRUE(MappedArray<Slot>::Zeroed(0).empty());
}

// Growing keeps every byte and reads zero beyond them; shrinking keeps the bytes it keeps and
// their place. A buffer of several huge pages grows as one of a few pages does.
TEST(MappedBufferTest, KeepsItsBytesAsItGrowsAndShrinks) {
  MappedBuffer buffer;
  EXPECT_EQ(0U, buffer.capacity());
  ASSERT_TRUE(buffer.Resize(1));
  EXPECT_EQ(kPageSize, buffer.capacity());
  std::string written;
  for (const size_t size : {kPageSize + 1, size_t{100000}, 5 * kHugePageSize}) {
    SCOPED_TRACE(size);
    // The pattern fills the whole capacity, so the next growth has no unwritten byte to hide a
    // loss. 4096 is 2 more than a multiple of 23, so neighbouring pages start at different letters
    // and a misplaced page shows.
    while (written.size() < buffer.capacity()) {
      written += static_cast<char>('a' + written.size() % 23);
    }
    std::memcpy(buffer.data(), written.data(), written.size());
    ASSERT_TRUE(buffer.Resize(size));
    EXPECT_EQ(0U, buffer.capacity() % kPageSize);
    EXPECT_GE(buffer.capacity(), size);
    EXPECT_LT(buffer.capacity() - size, kPageSize);
    EXPECT_EQ(written, std::string(buffer.data(), written.size()));
    EXPECT_EQ(std::string(buffer.capacity() - written.size(), '\0'),
              std::string(buffer.data() + written.size(), buffer.capacity() - written.size()));
  }
  const char* before = buffer.data();
  ASSERT_TRUE(buffer.Resize(3 * kPageSize));
  EXPECT_EQ(before, buffer.data());
  EXPECT_EQ(3 * kPageSize, buffer.capacity());
  EXPECT_EQ(written.substr(0, 3 * kPageSize), std::string(buffer.data(), 3 * kPageSize));
}

// A buffer moved keeps its bytes; the one moved from is empty and can grow again.
TEST(MappedBufferTest, MovesWhole) {
  MappedBuffer buffer;
  ASSERT_TRUE(buffer.Resize(3 * kPageSize));
  std::memset(buffer.data(), 'm', 3 * kPageSize);
  MappedBuffer moved = std::move(buffer);
  EXPECT_EQ(0U, buffer.capacity());
  EXPECT_EQ(nullptr, buffer.data());
  ASSERT_EQ(3 * kPageSize, moved.capacity());
  EXPECT_EQ(std::string(3 * kPageSize, 'm'), std::string(moved.data(), 3 * kPageSize));
  ASSERT_TRUE(buffer.Resize(kPageSize));
  // The target holds a page of its own here, so the assignment has to give that mapping up before
  // taking over the other.
  buffer = std::move(moved);
  EXPECT_EQ(3 * kPageSize, buffer.capacity());
  EXPECT_EQ('m', buffer.data()[3 * kPageSize - 1]);
}

TEST(LeadingPagesTest, NamesOnlyWholePagesOfTheCapacity) {
  std::vector<uint64_t> items;
  items.reserve(10 * kPageSize / sizeof(uint64_t));
  const auto begin = reinterpret_cast<uintptr_t>(items.data());
  const uintptr_t end = begin + items.capacity() * sizeof(uint64_t);
  // 2000 items are 16000 bytes, ending inside a page; 2^40 items lie far beyond the capacity, to
  // which the range must be clamped.
  for (const size_t count : {size_t{0}, size_t{1}, size_t{2000}, size_t{5000}, size_t{1} << 40}) {
    SCOPED_TRACE(count);
    const PageRange range = LeadingPages(items, count);
    // An empty range has a null begin, which the bounds below do not fit.
    if (range.bytes == 0) continue;
    const auto first = reinterpret_cast<uintptr_t>(range.begin);
    EXPECT_EQ(0U, first % kPageSize);
    EXPECT_EQ(0U, range.bytes % kPageSize);
    EXPECT_GE(first, begin);
    EXPECT_LE(first + range.bytes, std::min(end, begin + count * sizeof(uint64_t)));
    EXPECT_GT(first + range.bytes + 2 * kPageSize, std::min(end, begin + count * sizeof(uint64_t)));
  }
  EXPECT_EQ(0U, LeadingPages(items, 1).bytes);
  EXPECT_EQ(0U, LeadingPages(std::vector<uint64_t>(), 100).bytes);
}

// Faulting in writes nothing: what the caller writes meanwhile is what the memory holds after.
TEST(PrefaultTest, LeavesWhatTheCallerWritesMeanwhile) {
  std::vector<uint32_t> items;
  // Reserved up front so that push_back never reallocates: the thread works on these addresses
  // until it is joined.
  items.reserve(4 * kHugePageSize / sizeof(uint32_t));
  {
    Prefault prefault;
    EXPECT_FALSE(prefault.started());
    // The empty second range must be passed over in every step.
    prefault.Start(std::array<PageRange, 2>{LeadingPages(items, items.capacity()), PageRange{}});
    for (uint32_t k = 0; k < items.capacity(); ++k) items.push_back(k * 2654435761u);
    prefault.Wait();
    EXPECT_FALSE(prefault.started());
  }
  for (uint32_t k = 0; k < items.size(); ++k) ASSERT_EQ(k * 2654435761u, items[k]) << k;
}

}  // namespace
}  // namespace quorbel
