#pragma once

#include <cstddef>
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

  /// Starts the lines of a new run: forgets the kept lines and the worst line of the last one.
  void BeginRun();
  /// The worst line of the run: 'E' for one that began "ERROR: ", else 'W' for "WARNING: ",
  /// else 0.
  char worst() const { return worst_; }
  /// The run's lines as they were written, as many whole lines as fit in kKeptText bytes,
  /// followed by a line that counts the ones left out.
  std::string KeptText() const;

  /// How much of a run's log is kept for the closing box: more lines than a reader scrolls
  /// through, and little memory for a design with many thousands of warnings.
  static constexpr size_t kKeptText = 64 * 1024;

 private:
  void Emit(std::string_view text) noexcept;
  /// Notes the start of the current line, up to the length of the longest lead it may have.
  void NoteLineStart(std::string_view text);
  /// Takes `text` of the current line into the kept lines while the line still fits.
  void Keep(std::string_view text);
  /// Classifies the line that just ended and readies the next one.
  void LineEnded();

  std::string pending_;
  int console_;
  int file_ = -1;

  static constexpr size_t kLeadLength = 9;  ///< of "WARNING: ", the longer lead
  char lead_[kLeadLength] = {};
  size_t lead_size_ = 0;
  char worst_ = 0;
  std::string kept_;
  size_t kept_line_start_ = 0;  ///< where the current line starts in kept_
  bool keeping_ = true;         ///< false once a line did not fit: later lines are left out too
  size_t left_out_ = 0;         ///< whole lines not kept
};

}  // namespace quorbel
