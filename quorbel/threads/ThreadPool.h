#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorbel {

/// Threads kept from one split reading to the next, for a process that reads many netlists one
/// after another: a thread started and joined for every reading costs far more than the reading
/// of a small file, and under the address sanitizer every thread ever started keeps memory that
/// is never given back. A program reads one netlist and has no pool; its readings start threads
/// of their own.
class ThreadPool {
 public:
  ThreadPool() = default;
  /// Ends the threads and joins them. No batch may be running.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  /// Runs `job(k)` for k from 1 to `count`, each on a thread of the pool's and all at once, so
  /// that jobs may wait for one another; threads are started where the pool has fewer. Throws
  /// std::system_error, with no job handed out, where a thread cannot be started. One batch at
  /// a time: Wait for it before the next. `job` must not throw.
  void Start(unsigned count, std::function<void(unsigned)> job);
  /// Waits until every job of the batch has returned.
  void Wait();

  /// The threads started so far.
  size_t size() const { return threads_.size(); }

 private:
  void Serve();

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_;  // a job is handed out, or the pool ends
  std::condition_variable done_;  // the batch's last job returned
  std::function<void(unsigned)> job_;
  unsigned next_ = 1;      // the number of the next job to take
  unsigned count_ = 0;     // the batch's jobs
  unsigned finished_ = 0;  // jobs of the batch that returned
  bool ending_ = false;
};

}  // namespace quorbel
