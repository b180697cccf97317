#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace quorbel {

/// Texts up to this long are copied inline; most texts of a row are.
inline constexpr size_t kShortText = 32;

/// Copies `size` bytes, at most kShortText, as a few overlapping moves: for texts this short a
/// call to memcpy, or the string instruction the compiler picks for copies of bounded size,
/// costs more than the copy.
inline void CopyShortText(char* out, const char* in, size_t size) {
  if (size >= 16) {
    char head[16], tail[16];
    std::memcpy(head, in, 16);
    std::memcpy(tail, in + size - 16, 16);
    std::memcpy(out, head, 16);
    std::memcpy(out + size - 16, tail, 16);
  } else if (size >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, in, 8);
    std::memcpy(&tail, in + size - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + size - 8, &tail, 8);
  } else if (size >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, in, 4);
    std::memcpy(&tail, in + size - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + size - 4, &tail, 4);
  } else if (size > 0) {
    out[0] = in[0];
    out[size / 2] = in[size / 2];
    out[size - 1] = in[size - 1];
  }
}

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
