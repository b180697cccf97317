#include "PieceWork.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include "Cores.h"
#include "FileReading.h"
#include "ThreadPool.h"

namespace quorbel {

bool ReadFileAt(int fd, int64_t offset, char* into, size_t count) {
  while (count > 0) {
    const int64_t got = platform::ReadAt(fd, offset, into, count);
    if (got <= 0) return false;
    into += got;
    count -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

PieceWork::PieceWork(size_t size, const SplitOptions& options) {
  threads_ = options.threads != 0 ? options.threads : std::min(UsableCores() - 1, 16U);
  pool_ = options.pool;
  piece_bytes_ = options.piece_bytes;
  if (piece_bytes_ == 0) {
    // Sixteen pieces a thread share the work out evenly, and pieces of at most a megabyte keep
    // what waits in memory small; no piece so small that finding its cuts costs much next to
    // reading it.
    piece_bytes_ =
        std::clamp<size_t>(size / (std::max(threads_, 1U) * 16), 256 * 1024, 1024 * 1024);
  }
  const size_t count = (size + piece_bytes_ - 1) / piece_bytes_;
  done_.assign(count, 0);
  ok_.assign(count, 0);
  window_ = size_t{threads_} + 2;
}

bool PieceWork::Run(ReadPiece read, const std::function<bool()>& in_order) {
  if (threads_ == 0) return false;
  read_ = std::move(read);
  std::vector<std::thread> workers;
  bool pooled = false;
  bool ok = false;
  try {
    if (pool_ != nullptr) {
      pool_->Start(threads_, [this](unsigned k) { Work(k); });
      pooled = true;
    } else {
      for (unsigned k = 1; k <= threads_; ++k) workers.emplace_back([this, k] { Work(k); });
    }
    // The workers start reading only once they are all there: the first thing each does is
    // map memory of its own, and every thread's stack is mapped under the same lock of the
    // address space, which made starting fifteen threads take 30 to 50 ms.
    {
      std::lock_guard lock(mutex_);
      started_ = true;
    }
    room_.notify_all();
    ok = in_order();
  } catch (const std::exception&) {
    ok = false;  // out of memory or out of threads: the ordinary reading will tell
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  if (pooled) pool_->Wait();
  for (std::thread& worker : workers) worker.join();
  return ok;
}

void PieceWork::Work(unsigned thread) {
  for (;;) {
    size_t k = 0;
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [this] {
        return stopping_ || (started_ && (next_ == pieces() || next_ < handed_ + window_));
      });
      k = TakeLocked();
    }
    if (k == pieces()) return;
    ReadAndPublish(k, thread);
  }
}

size_t PieceWork::TakeLocked() {
  if (stopping_ || !started_ || next_ == pieces() || next_ >= handed_ + window_) return pieces();
  return next_++;
}

void PieceWork::ReadAndPublish(size_t k, unsigned thread) {
  bool ok = false;
  try {
    ok = read_(k, thread);
  } catch (const std::exception&) {
    ok = false;
  }
  {
    std::lock_guard lock(mutex_);
    ok_[k] = ok;
    done_[k] = 1;
  }
  ready_.notify_all();
}

bool PieceWork::Await(size_t k) {
  for (;;) {
    size_t taken = 0;
    {
      std::unique_lock lock(mutex_);
      if (done_[k]) return ok_[k];
      taken = TakeLocked();
      if (taken == pieces()) {
        ready_.wait(lock, [this, k] { return done_[k] != 0; });
        return ok_[k];
      }
    }
    ReadAndPublish(taken, 0);
  }
}

void PieceWork::Handed(size_t k) {
  {
    std::lock_guard lock(mutex_);
    handed_ = std::max(handed_, k + 1);
  }
  room_.notify_all();
}

std::unique_ptr<DesignRecording> PieceWork::TakeRecording() {
  std::unique_ptr<DesignRecording> recording;
  {
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      recording = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  if (recording == nullptr) {
    // A piece's calls take less room than its text: a recording sized for a piece seldom
    // grows, while fifteen workers growing theirs step by step at the start of a large read
    // would wait on one another for the address space's lock.
    recording = std::make_unique<DesignRecording>();
    recording->Reserve(piece_bytes_);
  }
  recording->Clear();
  return recording;
}

void PieceWork::GiveBack(std::unique_ptr<DesignRecording> recording) {
  // A piece that holds an entry far longer than a stretch (the ground net of a large board)
  // made its recording as large; kept for the pieces after it, that memory would stay in use
  // until the end of the reading, where the design needs the room. A recording that grew once
  // past a piece's room (to twice it) is kept.
  if (recording == nullptr || recording->capacity() > 4 * piece_bytes_) return;
  std::lock_guard lock(mutex_);
  spare_.push_back(std::move(recording));
}

}  // namespace quorbel
