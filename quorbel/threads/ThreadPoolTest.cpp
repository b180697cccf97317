#include "ThreadPool.h"

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quorbel {
namespace {

// Each batch runs every job once, numbered from 1, and all at once: each job waits for all the
// others of its batch, which would never return if any job waited for a thread. The threads
// are started once, as many as the largest batch, and serve every batch after.
TEST(ThreadPoolTest, RunsEachBatchAtOnceOnTheSameThreads) {
  ThreadPool pool;
  const unsigned batches[] = {2, 2, 1, 4, 3, 4, 1};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  for (const unsigned count : batches) {
    SCOPED_TRACE(std::to_string(count) + " jobs");
    std::latch all_there(count);
    std::vector<int> runs(count + 1, 0);
    pool.Start(count, [&](unsigned k) {
      all_there.arrive_and_wait();
      std::lock_guard lock(mutex);
      ++runs.at(k);
      threads.insert(std::this_thread::get_id());
    });
    pool.Wait();
    EXPECT_EQ(std::vector<int>(count, 1), std::vector<int>(runs.begin() + 1, runs.end()));
  }
  EXPECT_EQ(size_t{4}, pool.size());
  EXPECT_EQ(size_t{4}, threads.size());
  EXPECT_EQ(0U, threads.count(std::this_thread::get_id()));
}

// A pool starts no thread before its first batch, and waiting then returns at once.
TEST(ThreadPoolTest, WaitsForNothingBeforeTheFirstBatch) {
  ThreadPool idle;
  idle.Wait();
  EXPECT_EQ(size_t{0}, idle.size());
}

}  // namespace
}  // namespace quorbel
