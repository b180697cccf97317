#include "BlockWriter.h"

#include "FileWriting.h"
#include "Signals.h"

namespace quorbel {

int WriteBlock(int fd, const char* data, size_t size) noexcept {
  return platform::WriteAll(fd, data, size);
}

BlockWriter::BlockWriter(int fd, size_t block_size, size_t blocks)
    : fd_(fd),
      block_size_(block_size),
      blocks_(blocks),
      // Not cleared: every byte is written by the caller before the thread reads it.
      memory_(new char[block_size * blocks]),
      sizes_(std::make_unique<size_t[]>(blocks)) {
  const platform::NewThreadsBlockSignals blocked;
  thread_ = std::thread([this] { Run(); });
}

BlockWriter::~BlockWriter() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  handed_.notify_one();
  thread_.join();
}

char* BlockWriter::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [this] { return handed_count_ - written_count_ < blocks_; });
  return memory_.get() + (handed_count_ % blocks_) * block_size_;
}

void BlockWriter::Hand(size_t size) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    sizes_[handed_count_ % blocks_] = size;
    ++handed_count_;
  }
  handed_.notify_one();
}

int BlockWriter::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [this] { return written_count_ == handed_count_; });
  return error_;
}

int BlockWriter::error() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void BlockWriter::Run() {
  int64_t offset = 0;
  for (;;) {
    const char* data = nullptr;
    size_t size = 0;
    bool failed = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      handed_.wait(lock, [this] { return stopping_ || written_count_ < handed_count_; });
      // A writer that stops before its blocks were drained is abandoned with its file.
      if (stopping_) return;
      const size_t index = static_cast<size_t>(written_count_ % blocks_);
      data = memory_.get() + index * block_size_;
      size = sizes_[index];
      failed = error_ != 0;
    }
    if (!failed && size > 0) {
      const int error = WriteBlock(fd_, data, size);
      if (error == 0) {
        // The disk starts on the block now, beside the walk, rather than on all of them in
        // the sync that puts the output in place: corvane on the 1M design (97 MB out) ran
        // 4 to 7 % faster with it, on two cores as on fifteen (paired runs, medians of 9).
        // Where the file cannot take it (a pipe, a device) it fails, and nothing is lost.
        platform::StartWritingBack(fd_, offset, size);
      }
      offset += static_cast<int64_t>(size);
      if (error != 0) {
        const std::lock_guard<std::mutex> lock(mutex_);
        error_ = error;
      }
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++written_count_;
    }
    written_.notify_one();
  }
}

}  // namespace quorbel
