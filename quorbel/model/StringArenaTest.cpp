#include "StringArena.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorbel {
namespace {

TEST(StringArenaTest, KeepsTextsAcrossBlocksAndMoves) {
  auto arena = std::make_unique<StringArena>();
  const std::string huge(3 << 20, 'h');
  std::vector<std::string> expected;
  std::vector<std::string_view> stored;
  const auto store = [&](std::string text) {
    stored.push_back(arena->Store(text));
    expected.push_back(std::move(text));
  };
  store("small");
  store(huge);
  store("after");
  for (int i = 0; i < 5000; ++i) store(std::string(500, static_cast<char>('a' + i % 26)));
  // A text longer than a block leaves the open block to the texts that follow it.
  EXPECT_EQ(stored[2].data(), stored[0].data() + stored[0].size());
  EXPECT_TRUE(arena->Store("").empty());

  StringArena moved = std::move(*arena);
  arena.reset();
  for (size_t i = 0; i < stored.size(); ++i) {
    ASSERT_EQ(stored[i], expected[i]) << i;
  }
  EXPECT_EQ(moved.Store("x"), "x");
}

}  // namespace
}  // namespace quorbel
