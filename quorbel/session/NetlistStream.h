#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "SymbolText.h"

namespace quorbel {

/// The netlist stream, stream 1: collected in large blocks and written to a temporary file in
/// the output's folder, which Finish renames over the output. Until then an older file of
/// the output's name stays as it was, whatever happens to the run. Where the file system
/// allows, the temporary file has no name until Finish, so that a crashed run leaves nothing
/// behind and a folder that turned read-only keeps no stray file.
class NetlistStream {
 public:
  NetlistStream();
  /// Removes the temporary file of a stream that was never finished.
  ~NetlistStream();
  NetlistStream(const NetlistStream&) = delete;
  NetlistStream& operator=(const NetlistStream&) = delete;

  /// Creates the temporary file for `output`. False with the system's reason in `error`.
  bool Create(const std::string& output, std::string& error);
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

  /// Flushes, gives the file its mode and puts it in place under the output's name. False
  /// with the reason of the first failure in `error`; the temporary file is then gone.
  bool Finish(std::string& error);
  /// Removes the temporary file without touching the output.
  void Abandon() noexcept;

  const std::string& temp_path() const { return temp_path_; }

 private:
  static constexpr size_t kBlockSize = size_t{1} << 20;

  /// Writes a text too long for the inline copy or for the room left in the block.
  void WriteSlow(std::string_view text);
  void Flush();
  void WriteOut(const char* data, size_t size);
  /// Gives the nameless temporary file a name beside the output.
  void LinkTemporary();

  std::unique_ptr<char[]> buffer_;
  size_t used_ = kBlockSize;  ///< full while no file is open, so Write takes the slow path
  int fd_ = -1;
  int errno_ = 0;  ///< of the first failure; 0 while all is well
  std::string temp_path_;  ///< empty while the file has no name, and when writing in place
  std::string temp_prefix_;  ///< the folder and start of the temporary name
  bool nameless_ = false;    ///< created with O_TMPFILE
  std::string target_;  ///< the name the file is renamed to
  unsigned mode_ = 0;   ///< the mode the finished file gets
  bool direct_ = false;  ///< the output is a device or pipe: written in place, never renamed
};

}  // namespace quorbel
