/*
 * Checks ParallelFor by counting visits to each item and calls of the work, over counts and
 * minimum sizes that lead to one range or to several.
 */
#include "ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace quorbel {
namespace {

// However the items are shared out, each is worked on exactly once, by one of the ranges.
TEST(ParallelForTest, WorksOnEveryItemOnce) {
  struct Case {
    size_t count;
    size_t least;
  };
  const Case cases[] = {{0, 1}, {1, 0}, {7, 1}, {1000, 1}, {1000, 300}, {100003, 1000},
                        {100003, size_t{1} << 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " items, at least " + std::to_string(c.least));
    // The counters start at zero, and the extra one past the last item shows a range that runs
    // over the end.
    const auto visits = std::make_unique<std::atomic<int>[]>(c.count + 1);
    std::atomic<size_t> ranges = 0;
    ParallelFor(c.count, c.least, [&](size_t begin, size_t end) {
      ranges.fetch_add(1);
      for (size_t i = begin; i < end; ++i) visits[i].fetch_add(1);
    });
    for (size_t i = 0; i < c.count; ++i) ASSERT_EQ(1, visits[i].load()) << i;
    EXPECT_EQ(0, visits[c.count].load());
    EXPECT_GE(ranges.load(), size_t{1});
    // With 1000 items and at least 300 each, 1000 / 300 allows 3 ranges; with none, one empty
    // range still runs.
    EXPECT_LE(ranges.load(), std::max<size_t>(1, c.count / std::max<size_t>(c.least, 1)));
  }
}

}  // namespace
}  // namespace quorbel
