#include "ReadAhead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "DesignRecording.h"

namespace quorbel {
namespace {

// Batches on their way from the reading thread to the builder's: a bounded queue between a
// producer and a consumer. A few are enough to keep both busy; the bound keeps memory small when
// the builder falls behind. Replayed batches go back to the reader (a free list), so that the
// same few buffers, still in the cache and with their pages mapped, carry the whole design
// across.
class BatchQueue {
 public:
  static constexpr size_t kCapacity = 8;

  /// A batch to fill: a replayed one, emptied, or a new one.
  std::unique_ptr<DesignRecording> Take() {
    {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        std::unique_ptr<DesignRecording> batch = std::move(spare_.back());
        spare_.pop_back();
        batch->Clear();
        return batch;
      }
    }
    return std::make_unique<DesignRecording>();
  }

  void GiveBack(std::unique_ptr<DesignRecording> batch) {
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(batch));
  }

  void Push(std::unique_ptr<DesignRecording> batch) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [this] { return batches_.size() < kCapacity || discarding_; });
    if (discarding_) return;
    batches_.push_back(std::move(batch));
    not_empty_.notify_one();
  }

  /// The next batch, or null once the reader has closed the queue and every batch is taken.
  std::unique_ptr<DesignRecording> Pop() {
    std::unique_lock lock(mutex_);
    not_empty_.wait(lock, [this] { return !batches_.empty() || closed_; });
    if (batches_.empty()) return nullptr;
    std::unique_ptr<DesignRecording> batch = std::move(batches_.front());
    batches_.pop_front();
    not_full_.notify_one();
    return batch;
  }

  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    not_empty_.notify_one();
  }

  /// The builder has given up: whatever the reader still hands over is dropped.
  void Discard() {
    {
      std::lock_guard lock(mutex_);
      discarding_ = true;
      batches_.clear();
    }
    discarded_.store(true, std::memory_order_relaxed);
    not_full_.notify_all();
  }

  bool discarded() const { return discarded_.load(std::memory_order_relaxed); }

 private:
  std::mutex mutex_;
  std::condition_variable not_full_;
  std::condition_variable not_empty_;
  std::deque<std::unique_ptr<DesignRecording>> batches_;
  std::vector<std::unique_ptr<DesignRecording>> spare_;
  bool closed_ = false;
  bool discarding_ = false;
  std::atomic<bool> discarded_ = false;
};

// Records what the reader finds and hands it on a batch at a time.
class BatchingSink final : public DesignSink {
 public:
  BatchingSink(BatchQueue& queue, size_t batch_bytes) : queue_(queue), batch_bytes_(batch_bytes) {}

  void AddSheet(const SheetRecord& sheet) override {
    if (Take()) batch_->AddSheet(sheet);
  }
  void AddComponent(const ComponentRecord& component) override {
    if (Take()) batch_->AddComponent(component);
  }
  void BeginLibPart(std::string_view lib, std::string_view part) override {
    if (Take()) batch_->BeginLibPart(lib, part);
  }
  void AddLibPartAlias(std::string_view alias) override {
    if (Take()) batch_->AddLibPartAlias(alias);
  }
  void AddLibPin(std::string_view number, std::string_view name, std::string_view type) override {
    if (Take()) batch_->AddLibPin(number, name, type);
  }
  void BeginNet(int64_t code, std::string_view name) override {
    if (Take()) batch_->BeginNet(code, name);
  }
  void AddNode(const NodeRecord& node) override {
    if (Take()) batch_->AddNode(node);
  }
  void AddNodes(const NodeRecord* nodes, size_t count) override {
    // A net of a great many nodes goes in several batches, so that no batch grows without bound.
    constexpr size_t kNodesAtOnce = 1024;
    for (size_t at = 0; at < count; at += kNodesAtOnce) {
      if (!Take()) return;
      batch_->AddNodes(nodes + at, std::min(kNodesAtOnce, count - at));
    }
  }

  /// Hands over the batch at hand, if it holds anything.
  void Flush() {
    if (batch_ != nullptr && !batch_->empty()) queue_.Push(std::move(batch_));
    batch_.reset();
  }

 private:
  // Whether a call is to be recorded; starts a batch, or hands a full one over first.
  bool Take() {
    if (queue_.discarded()) return false;
    if (batch_ != nullptr && batch_->size() >= batch_bytes_) Flush();
    if (batch_ == nullptr) batch_ = queue_.Take();
    return true;
  }

  BatchQueue& queue_;
  const size_t batch_bytes_;
  std::unique_ptr<DesignRecording> batch_;
};

}  // namespace

ReadError ReadAhead(const std::function<ReadError(DesignSink&)>& read, DesignBuilder& builder,
                    size_t batch_bytes) {
  BatchQueue queue;
  ReadError result;
  std::exception_ptr reader_failure;
  std::thread reader;
  try {
    reader = std::thread([&] {
      BatchingSink sink(queue, batch_bytes);
      try {
        result = read(sink);
        sink.Flush();
      } catch (...) {
        reader_failure = std::current_exception();
      }
      queue.Close();
    });
  } catch (const std::system_error&) {
    return read(builder);
  }
  try {
    while (std::unique_ptr<DesignRecording> batch = queue.Pop()) {
      batch->ReplayInto(builder);
      queue.GiveBack(std::move(batch));
    }
  } catch (...) {
    queue.Discard();
    reader.join();
    throw;
  }
  reader.join();
  if (reader_failure) std::rethrow_exception(reader_failure);
  return result;
}

}  // namespace quorbel
