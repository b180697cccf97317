#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "SymbolText.h"

namespace quorbel {

/// The netlist stream, stream 1: collected in large blocks and written to a temporary file in
/// the output's folder, which Finish puts on the disk and renames over the output. Until then
/// an older file of the output's name stays as it was, whatever happens to the run, and after
/// it a power cut leaves the whole new file. Where the file system allows, the temporary file
/// has no name until Finish, so that a crashed run leaves nothing behind and a folder that
/// turned read-only keeps no stray file.
class NetlistStream {
 public:
  NetlistStream();
  /// Removes the temporary file of a stream that was never finished.
  ~NetlistStream();
  NetlistStream(const NetlistStream&) = delete;
  NetlistStream& operator=(const NetlistStream&) = delete;

  /// Creates the temporary file for `output`. False with the reason in `error`: the system's,
  /// or why the output may not be replaced (refused() then tells so).
  bool Create(const std::string& output, std::string& error);
  /// True when the last Create failed because the output itself may not be replaced, by this
  /// user or through a link another user planted, rather than for want of a temporary file.
  bool refused() const { return refused_; }
  bool is_open() const { return fd_ >= 0; }
  /// True once a write failed; nothing is written after that.
  bool failed() const { return errno_ != 0; }

  void Write(std::string_view text) {
    if (text.size() <= kShortText && text.size() <= kBlockSize - used_) {
      CopyShortText(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      WriteSlow(text);
    }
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

  const std::string& temp_path() const { return temp_path_; }

  /// Tests only: whether Create may make the temporary file nameless. Turned off, every
  /// stream takes the way of file systems that lack O_TMPFILE, so that tests run both ways.
  static void AllowNamelessForTesting(bool allowed);

 private:
  static constexpr size_t kBlockSize = size_t{1} << 20;

  /// Writes a text too long for the inline copy or for the room left in the block.
  void WriteSlow(std::string_view text);
  void Flush();
  void WriteOut(const char* data, size_t size);
  /// Gives the nameless temporary file a name beside the output.
  void LinkTemporary();
  /// Puts the folder's entry for the renamed output on the disk.
  void SyncFolder();

  std::unique_ptr<char[]> buffer_;
  size_t used_ = kBlockSize;  ///< full while no file is open, so Write takes the slow path
  std::function<void()> before_direct_block_;
  int fd_ = -1;
  int errno_ = 0;  ///< of the first failure; 0 while all is well
  std::string temp_path_;  ///< empty while the file has no name, and when writing in place
  std::string folder_;       ///< of the temporary file and the output
  std::string temp_prefix_;  ///< the folder and start of the temporary name
  bool nameless_ = false;    ///< created with O_TMPFILE
  std::string target_;  ///< the name the file is renamed to
  unsigned mode_ = 0;   ///< the mode the finished file gets
  bool direct_ = false;  ///< the output is a device or pipe: written in place, never renamed
  bool refused_ = false;  ///< of the last Create
};

}  // namespace quorbel
