#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace quorbel {

/// Writes all of `size` bytes to `fd`. 0, or the errno of the first failure; a write beyond
/// the file-size limit fails with EFBIG instead of ending the process with SIGXFSZ, so that the
/// run can report it and keep the older output.
int WriteBlock(int fd, const char* data, size_t size) noexcept;

/// Writes blocks to a file on a thread of its own, in the order they were handed over, through
/// a ring buffer of a few blocks: the caller fills one block while the thread writes those
/// before it, and waits only when every block of the ring is still being written, which bounds
/// the memory. After the first failed write the thread writes nothing more and keeps the
/// failure's errno, as a plain writer would.
class BlockWriter {
 public:
  /// Starts the thread, with every signal blocked there: a signal meant for the process goes
  /// to the threads that run the program. Throws std::system_error when no thread can be had,
  /// and std::bad_alloc.
  BlockWriter(int fd, size_t block_size, size_t blocks);
  /// Waits for the blocks handed over, then ends the thread.
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  /// The block to fill next, block_size() bytes; waits while all blocks are being written.
  char* Take();
  /// Hands the block of the latest Take, filled with `size` bytes, to the thread.
  void Hand(size_t size);
  /// Waits until every block handed over is written. The errno of the first failure, or 0.
  int Drain();
  /// The errno of the first failure the thread met so far, or 0.
  int error() const;

  size_t block_size() const { return block_size_; }

 private:
  void Run();

  const int fd_;
  const size_t block_size_;
  const size_t blocks_;
  std::unique_ptr<char[]> memory_;  ///< the ring: blocks_ blocks of block_size_ bytes
  std::unique_ptr<size_t[]> sizes_;  ///< of each block handed over
  mutable std::mutex mutex_;
  std::condition_variable handed_;   ///< a block was handed over, or the thread must end
  std::condition_variable written_;  ///< a block was written
  uint64_t handed_count_ = 0;        ///< blocks handed over so far
  uint64_t written_count_ = 0;       ///< blocks the thread is done with
  int error_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorbel
