#include "TextArena.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorbel {
namespace {

// Texts are found by their offsets however often the arena grew (and its mapping moved), after
// a reserve up front, and after the arena itself moved.
TEST(TextArenaTest, KeepsTextsByOffsetAsItGrowsAndMoves) {
  struct Case {
    const char* why;
    size_t reserve;
    size_t count;
    size_t length;
  };
  const Case cases[] = {
      {"small texts, grown from nothing", 0, 100000, 7},
      {"texts of a few pages each", 0, 300, 3 * kPageSize + 5},
      {"reserved up front for fewer than come", 1000, 20000, 100},
      {"reserved up front for all", 1 << 20, 5000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TextArena arena;
    ASSERT_TRUE(arena.Reserve(c.reserve));
    std::vector<std::string> expected;
    std::vector<TextRef> stored;
    for (size_t i = 0; i < c.count; ++i) {
      std::string text(c.length, static_cast<char>('a' + i % 26));
      text += std::to_string(i);
      stored.push_back(arena.Store(text));
      expected.push_back(std::move(text));
    }
    const TextRef empty = arena.Store("");
    EXPECT_TRUE(arena.View(empty).empty());
    TextArena moved = std::move(arena);
    arena = TextArena();  // the old one emptied, and usable again
    EXPECT_EQ("x", arena.View(arena.Store("x")));
    for (size_t i = 0; i < stored.size(); ++i) {
      ASSERT_EQ(expected[i], moved.View(stored[i])) << i;
    }
  }
}

// The room reserved and not yet written can be faulted in ahead and given back: neither
// changes a text, and what is stored after still fits without moving the mapping.
TEST(TextArenaTest, PagesAheadLieBeyondTheTextsAndCanBeGivenBack) {
  TextArena arena;
  ASSERT_TRUE(arena.Reserve(8 * kPageSize));
  EXPECT_TRUE(arena.Fits(8 * kPageSize));
  EXPECT_FALSE(arena.Fits(8 * kPageSize + 1));
  const std::string first(kPageSize + 10, 'f');
  const TextRef stored = arena.Store(first);
  const PageRange ahead = arena.PagesAhead(6 * kPageSize);
  const char* text = arena.View(stored).data();
  EXPECT_EQ(text + 2 * kPageSize, static_cast<const char*>(ahead.begin));
  EXPECT_EQ(4 * kPageSize, ahead.bytes);
  EXPECT_EQ(0U, arena.PagesAhead(kPageSize).bytes);
  arena.ReleaseUnusedPages();
  EXPECT_EQ(first, arena.View(stored));
  const TextRef second = arena.Store(std::string(kPageSize, 's'));
  EXPECT_EQ(text, arena.View(stored).data());
  EXPECT_EQ(std::string(kPageSize, 's'), arena.View(second));
  EXPECT_EQ(stored.size, second.offset);
}

}  // namespace
}  // namespace quorbel
