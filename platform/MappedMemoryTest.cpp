#include "MappedMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace platform {
namespace {

constexpr size_t kPage = 4096;
constexpr size_t kHuge = size_t{2} << 20;

// Bytes that tell their place, so that a byte moved to the wrong place shows.
std::string Pattern(size_t bytes) {
  std::string text(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>('a' + i * 7 % 251 % 26);
  return text;
}

// A mapping grown or shrunk keeps what both sizes hold, reads as zero beyond, and keeps its
// place when it shrinks; a mapping grown past a huge page moves as a small one does.
TEST(MappedMemoryTest, ResizeKeepsTheBytesAndZeroesTheRest) {
  struct Case {
    size_t from;
    size_t to;
    const char* why;
  };
  const Case cases[] = {
      {kPage, 3 * kPage, "a few pages more"},
      {3 * kPage, 5 * kHuge, "past several huge pages"},
      {5 * kHuge, kPage, "down to one page"},
      {2 * kPage, 2 * kPage, "to the same size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    void* pages = MapPages(c.from);
    ASSERT_NE(nullptr, pages);
    EXPECT_EQ(std::string(c.from, '\0'), std::string(static_cast<char*>(pages), c.from));
    const std::string written = Pattern(c.from);
    std::memcpy(pages, written.data(), c.from);
    void* const before = pages;
    ASSERT_TRUE(ResizePages(pages, c.from, c.to));
    const auto* bytes = static_cast<const char*>(pages);
    const size_t kept = std::min(c.from, c.to);
    EXPECT_EQ(written.substr(0, kept), std::string(bytes, kept));
    if (c.to > c.from) {
      EXPECT_EQ(std::string(c.to - c.from, '\0'), std::string(bytes + c.from, c.to - c.from));
    } else {
      EXPECT_EQ(before, pages);
    }
    // The whole of the new size can be written.
    std::memset(pages, 'w', c.to);
    UnmapPages(pages, c.to);
  }
}

// Where the system takes pages back they read as zero after, in a mapping of one's own and in
// the heap alike; where it does not, they keep what they held. Either way the pages stay usable.
TEST(MappedMemoryTest, ReleasedPagesReadAsZeroOrAsBefore) {
  void* mapped = MapPages(4 * kPage);
  ASSERT_NE(nullptr, mapped);
  std::memset(mapped, 'k', 4 * kPage);
  constexpr size_t kHeapBytes = 64 * kPage;
  auto heap = std::make_unique<char[]>(kHeapBytes);
  char* const whole_page =
      reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(heap.get()) + kPage - 1) & ~(kPage - 1));
  struct Case {
    char* pages;
    size_t bytes;
    const char* why;
  };
  const Case cases[] = {
      {static_cast<char*>(mapped) + kPage, 2 * kPage, "pages of a mapping"},
      {whole_page, 8 * kPage, "whole pages of a heap block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::memset(c.pages, 'x', c.bytes);
    const bool released = ReleasePages(c.pages, c.bytes);
    EXPECT_EQ(static_cast<bool>(NETLISTERS_LINUX_EXTRAS), released);
    EXPECT_EQ(std::string(c.bytes, released ? '\0' : 'x'), std::string(c.pages, c.bytes));
    std::memset(c.pages, 'y', c.bytes);
    EXPECT_EQ(std::string(c.bytes, 'y'), std::string(c.pages, c.bytes));
  }
  // The pages before and after the released ones are untouched.
  EXPECT_EQ(std::string(kPage, 'k'), std::string(static_cast<char*>(mapped), kPage));
  EXPECT_EQ(std::string(kPage, 'k'), std::string(static_cast<char*>(mapped) + 3 * kPage, kPage));
  UnmapPages(mapped, 4 * kPage);
}

// Faulting in and the huge-page hint write nothing: what the pages held, they hold after.
TEST(MappedMemoryTest, AdviceLeavesTheBytes) {
  void* pages = MapPages(2 * kHuge);
  ASSERT_NE(nullptr, pages);
  const std::string written = Pattern(kHuge);
  std::memcpy(pages, written.data(), written.size());
  // Only a kernel's advice faults pages in unwritten (Linux 5.14 and later).
  const bool faulted_in = FaultInPages(pages, 2 * kHuge);
  EXPECT_TRUE(NETLISTERS_LINUX_EXTRAS || !faulted_in);
  AdviseHugePages(pages, 2 * kHuge);
  EXPECT_EQ(written, std::string(static_cast<char*>(pages), written.size()));
  EXPECT_EQ(std::string(kHuge, '\0'), std::string(static_cast<char*>(pages) + kHuge, kHuge));
  UnmapPages(pages, 2 * kHuge);
}

}  // namespace
}  // namespace platform
