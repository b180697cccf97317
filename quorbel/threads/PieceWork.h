#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "DesignRecording.h"

namespace quorbel {

class ThreadPool;

/// How a large netlist is shared out among threads.
struct SplitOptions {
  size_t piece_bytes = 0;  ///< bytes of the file each thread takes at a time; 0 chooses
  unsigned threads = 0;    ///< reading threads besides the caller's; 0 chooses
  /// Where the reading threads come from: a pool that outlives the reading, or none for
  /// threads of the reading's own.
  ThreadPool* pool = nullptr;
};

/// Reads `count` bytes at `offset` of `fd`; false when the file ends first or reading fails.
bool ReadFileAt(int fd, int64_t offset, char* into, size_t count);

/// The schedule of a split reading: a file of `size` bytes is shared out in pieces, stretches
/// of piece_bytes() each, that worker threads read in file order as far ahead of the caller as
/// the window allows, while the caller's thread hands them to the builder one after another.
/// Where the caller waits for a piece, it reads the next one no worker has taken yet: where
/// there are few cores, the workers read more slowly than the builder takes pieces in. What a
/// piece's reading finds is the reader's own, kept by piece number; a piece's reading happens
/// before Await of that piece returns.
class PieceWork {
 public:
  /// Reads piece `piece` on the thread numbered `thread`: 0 for the caller's, 1 to threads()
  /// for the workers, so that each thread can keep scratch space of its own. False where the
  /// piece cannot be read; it may throw for want of memory.
  using ReadPiece = std::function<bool(size_t piece, unsigned thread)>;

  PieceWork(size_t size, const SplitOptions& options);
  PieceWork(const PieceWork&) = delete;
  PieceWork& operator=(const PieceWork&) = delete;

  unsigned threads() const { return threads_; }
  size_t piece_bytes() const { return piece_bytes_; }
  size_t pieces() const { return done_.size(); }

  /// Starts the workers on `read`, on threads of the pool's where the options name one, and runs
  /// `in_order` on the caller's thread, which calls Await and Handed for each piece in turn; then
  /// stops the workers and waits for them. Whether there were workers to start and `in_order`
  /// gave true.
  bool Run(ReadPiece read, const std::function<bool()>& in_order);

  /// Waits until piece `k` is read, reading pieces no worker has taken yet meanwhile; whether it
  /// was read.
  bool Await(size_t k);

  /// The caller is done with piece `k`: a worker may read one more ahead.
  void Handed(size_t k);

  /// A recording to fill: one handed back, emptied, or a new one. Taking them again keeps their
  /// memory mapped from piece to piece.
  std::unique_ptr<DesignRecording> TakeRecording();
  void GiveBack(std::unique_ptr<DesignRecording> recording);

 private:
  void Work(unsigned thread);
  size_t TakeLocked();  // pieces() where none may be taken now; the caller holds the mutex
  void ReadAndPublish(size_t k, unsigned thread);

  unsigned threads_ = 0;
  ThreadPool* pool_ = nullptr;
  size_t piece_bytes_ = 0;
  size_t window_ = 0;  // the pieces read ahead of the caller wait with what they found
  ReadPiece read_;

  std::mutex mutex_;
  std::condition_variable room_;   // a worker may take another piece
  std::condition_variable ready_;  // a piece is read
  std::vector<char> done_;         // by piece
  std::vector<char> ok_;           // by piece, once done
  size_t next_ = 0;                // the next piece to take
  size_t handed_ = 0;              // pieces the caller is done with
  bool started_ = false;  // every worker is there
  bool stopping_ = false;
  std::vector<std::unique_ptr<DesignRecording>> spare_;
};

}  // namespace quorbel
