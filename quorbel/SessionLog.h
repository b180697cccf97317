#pragma once

#include <string>
#include <string_view>

namespace quorbel {

/// The session log, stream 0: standard error, and the --log file when one is open. Text is
/// collected up to its line end and then written whole, so lines from the library and from
/// the program never interleave inside a line.
class SessionLog {
 public:
  /// `console` is the descriptor of standard error; tests pass another one, or -1 for none.
  explicit SessionLog(int console = 2);
  ~SessionLog();
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;

  /// Appends the log to `path` from now on. False with the system's reason in `error`.
  bool OpenFile(const std::string& path, std::string& error);
  /// Adds text to the current line.
  void Write(std::string_view text);
  /// Ends the current line with LF and writes it out.
  void EndLine();
  /// Writes `text` as one whole line.
  void Line(std::string_view text);
  /// Writes a line without allocating, for when memory has run out.
  void EmergencyLine(const char* text) noexcept;
  /// Ends any unfinished line and closes the log file; standard error stays.
  void Close();

 private:
  void Emit(std::string_view text) noexcept;

  std::string pending_;
  int console_;
  int file_ = -1;
};

}  // namespace quorbel
