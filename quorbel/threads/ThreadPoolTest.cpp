#include "ThreadPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quorbel {
namespace {

// A count of jobs that each wait until all have arrived, over the same condition variable and
// mutex as the pool itself: the library's std::latch for mingw waited for good now and then
// under wine, where condition variables do not.
class Arrivals {
 public:
  explicit Arrivals(unsigned count) : left_(count) {}
  void ArriveAndWait() {
    std::unique_lock lock(mutex_);
    if (--left_ == 0) all_.notify_all();
    all_.wait(lock, [this] { return left_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  unsigned left_;
};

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
    Arrivals all_there(count);
    std::vector<int> runs(count + 1, 0);
    pool.Start(count, [&](unsigned k) {
      all_there.ArriveAndWait();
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
