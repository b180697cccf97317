#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "BlockWriter.h"
#include "DurableReplace.h"
#include "SymbolText.h"

namespace quorbel {

/// The output name that stands for standard output.
inline constexpr char kStandardStream[] = "-";

/// The netlist stream, stream 1: collected in large blocks and written to a temporary file in
/// the output's folder, which Finish puts on the disk and renames over the output. Until then
/// an older file of the output's name stays as it was, whatever happens to the run, and after
/// it a power cut leaves the whole new file. Where the file system allows, the temporary file
/// has no name until Finish, so that a crashed run leaves nothing behind and a folder that
/// turned read-only keeps no stray file. Where a second core is free, the blocks of a file
/// are written by a BlockWriter while the walk fills the next ones; the bytes and the
/// failures reported are those of the plain way.
class NetlistStream {
 public:
  /// Who writes the blocks.
  enum class Writer {
    kWhereCoresAllow,  ///< a writer thread for a file on two cores or more, else the caller
    kCaller,           ///< always the caller's thread, the plain way
    kThread,           ///< always a writer thread, for a device or pipe too
  };

  NetlistStream();
  /// Removes the temporary file of a stream that was never finished.
  ~NetlistStream();
  NetlistStream(const NetlistStream&) = delete;
  NetlistStream& operator=(const NetlistStream&) = delete;

  /// Creates the temporary file for `output`; "-" is standard output, written in place like
  /// a device. False with the reason in `error`: the system's, or why the output may not be
  /// replaced (refused() then tells so).
  bool Create(const std::string& output, std::string& error);
  /// True when the last Create failed because the output itself may not be replaced, by this
  /// user or through a link another user planted, rather than for want of a temporary file.
  bool refused() const { return output_.refused(); }
  bool is_open() const { return output_.is_open(); }
  /// True once a write failed; nothing is written after that.
  bool failed() const { return errno_ != 0; }

  void Write(std::string_view text) {
    if (text.size() <= kShortText && text.size() <= kBlockSize - used_) {
      CopyShortText(block_ + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      WriteSlow(text);
    }
  }

  /// Writes `text` when it is `length` characters long (at most kShortText), which the copy
  /// proves on the way: none of the bytes copied is a NUL, and the one after them is. False,
  /// with nothing written, where that is not so, where a byte of it might lie on a page that
  /// is not there, or where the block has no room.
  bool WriteIfLength(const char* text, size_t length) {
    if (length > kShortText || length > kBlockSize - used_ || !WithinOnePage(text, length + 1)) {
      return false;
    }
    if (!CopyShortTextWithoutNul(block_ + used_, text, length)) return false;
    // Read only once none came before it, so a character of the text or its NUL.
    if (text[length] != '\0') return false;
    used_ += length;
    return true;
  }

  /// Writes `text` when it has at most kShortText characters, copying it up to its NUL in one
  /// pass, which reads what strlen would and no more. False, with nothing written, for a
  /// longer text or where the block has no room for one.
  bool WriteShortText(const char* text) {
    if (kBlockSize - used_ <= kShortText) return false;
    char* out = block_ + used_;
    for (size_t n = 0; n <= kShortText; ++n) {
      const char c = text[n];
      if (c == '\0') {
        used_ += n;
        return true;
      }
      out[n] = c;
    }
    return false;
  }

  /// `hook` runs before each block is written to a device or a pipe, where the session log
  /// may go too (/dev/stdout with standard error on the same pipe): the log's lines then go
  /// out first, and keep their order with the netlist's.
  void SetBeforeDirectBlock(std::function<void()> hook) { before_direct_block_ = std::move(hook); }

  /// Flushes, gives the file its mode, puts it on the disk and in place under the output's
  /// name, then puts the folder's new entry on the disk. False with the reason of the first
  /// failure in `error`; the temporary file is then gone, and the older output untouched
  /// unless only the folder's entry failed to reach the disk.
  bool Finish(std::string& error);
  /// Removes the temporary file without touching the output.
  void Abandon() noexcept;

  const std::string& temp_path() const { return output_.temp_path(); }

  /// Tests only: whether Create may make the temporary file nameless. Turned off, every
  /// stream takes the way of systems that cannot make a file without a name, so that tests
  /// run both ways.
  static void AllowNamelessForTesting(bool allowed);
  /// Tests only: who writes the blocks of the streams created from now on.
  static void UseWriterForTesting(Writer writer);

  static constexpr size_t kBlockSize = size_t{1} << 20;
  /// The blocks of the writer thread's ring: the one being filled and those being written.
  /// The walk fills a block in about 3 ms and the thread writes one into the page cache in
  /// well under 1 ms, so more would only take memory.
  static constexpr size_t kRingBlocks = 3;

 private:
  /// Writes a text too long for the inline copy or for the room left in the block.
  void WriteSlow(std::string_view text);
  /// Sends the block's bytes on their way and readies an empty block. `full` is true when the
  /// walk goes on: a writer thread is started for it where one serves.
  void SendBlock(bool full);
  /// Whether the blocks of this stream go to a writer thread.
  bool WantsWriter() const;

  std::unique_ptr<char[]> buffer_;  ///< the block of the plain way
  char* block_ = nullptr;           ///< the block being filled: buffer_, or one of writer_'s
  size_t used_ = kBlockSize;  ///< full while no file is open, so Write takes the slow path
  std::unique_ptr<BlockWriter> writer_;  ///< from the first full block, where one serves
  std::function<void()> before_direct_block_;
  platform::DurableReplace output_;  ///< the temporary file, or the device written in place
  int errno_ = 0;  ///< of the first failure; 0 while all is well
};

}  // namespace quorbel
