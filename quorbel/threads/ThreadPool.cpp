#include "ThreadPool.h"

#include <utility>

namespace quorbel {

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ThreadPool::Start(unsigned count, std::function<void(unsigned)> job) {
  // Every thread is idle between batches, so the batch needs as many threads as jobs; one that
  // cannot be started leaves the ones started before waiting for the next batch.
  threads_.reserve(count);
  while (threads_.size() < count) threads_.emplace_back([this] { Serve(); });
  {
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
    next_ = 1;
    count_ = count;
    finished_ = 0;
  }
  work_.notify_all();
}

void ThreadPool::Wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return finished_ == count_; });
  job_ = nullptr;
}

void ThreadPool::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return ending_ || next_ <= count_; });
    if (ending_) return;
    const unsigned k = next_++;
    lock.unlock();
    job_(k);
    lock.lock();
    if (++finished_ == count_) done_.notify_all();
  }
}

}  // namespace quorbel
