// What the programs will find under wine-run: the posix thread model, and a Windows whose
// narrow code page is not UTF-8, as on most users' machines.
#include <windows.h>

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

namespace {

TEST(Threads, PosixThreadModelRunsJoinableThreads) {
  ASSERT_GT(std::thread::hardware_concurrency(), 0u);
  std::vector<long> sums(4, 0);
  {
    std::vector<std::jthread> workers;
    for (size_t w = 0; w < sums.size(); ++w) {
      workers.emplace_back([&sums, w] {
        for (long i = 0; i < 1000; ++i) sums[w] += i * static_cast<long>(w + 1);
      });
    }
  }
  EXPECT_EQ(std::accumulate(sums.begin(), sums.end(), 0L), 499500L * (1 + 2 + 3 + 4));
}

// Were the narrow code page UTF-8, a program that passed names through the narrow C runtime
// would still open 回路.net here, and the tests of wide names would pass on code that fails on
// a user's Windows.
TEST(Wine, NarrowCodePageIsNotUtf8) {
  EXPECT_NE(GetACP(), static_cast<UINT>(CP_UTF8));
}

}  // namespace
