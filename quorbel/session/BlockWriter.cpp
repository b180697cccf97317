#include "BlockWriter.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>


namespace quorbel {

namespace {

// While it lives, a write beyond the file-size limit fails with EFBIG instead of killing the
// process with SIGXFSZ.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    restore_ = ::sigaction(SIGXFSZ, &ignore, &previous_) == 0;
  }
  ~FileSizeSignalIgnored() {
    if (restore_) ::sigaction(SIGXFSZ, &previous_, nullptr);
  }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
  bool restore_ = false;
};

}  // namespace

int WriteBlock(int fd, const char* data, size_t size) noexcept {
  const FileSizeSignalIgnored file_size_signal;
  while (size > 0) {
    const ssize_t done = ::write(fd, data, size);
    if (done < 0) {
      if (errno != EINTR) return errno;
      continue;
    }
    if (done == 0) return EIO;  // no progress and no reason: never spin on it
    data += done;
    size -= static_cast<size_t>(done);
  }
  return 0;
}

BlockWriter::BlockWriter(int fd, size_t block_size, size_t blocks)
    : fd_(fd),
      block_size_(block_size),
      blocks_(blocks),
      // Not cleared: every byte is written by the caller before the thread reads it.
      memory_(new char[block_size * blocks]),
      sizes_(std::make_unique<size_t[]>(blocks)) {
  sigset_t all, previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);  // the new thread starts with this mask
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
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
  off_t offset = 0;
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
        ::sync_file_range(fd_, offset, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
      }
      offset += static_cast<off_t>(size);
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
