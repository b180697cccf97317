#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quorbel {

/// The session log, stream 0: standard error, and the --log file when one is open. Text is
/// collected up to its line end, so lines from the library and from the program never
/// interleave inside a line, and whole lines are collected in a block that goes out in one
/// write: a run may log many thousands of warnings, and a write each would cost more than the
/// rest of their rows. The block goes out before an ERROR line (with it), at Flush, which the
/// session calls wherever the program may write to its own streams next, when the log closes
/// and from a handler of the fatal signals, so that no whole line is lost and the log keeps its
/// order with what the program prints.
class SessionLog {
 public:
  /// `console` is the descriptor of standard error; tests pass another one, or -1 for none.
  explicit SessionLog(int console = 2);
  ~SessionLog();
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;

  /// Appends the log to `path` from now on, after `heading` as a line of the file's alone
  /// (none when it is empty): standard error and the kept lines never see it. False with the
  /// system's reason in `error`.
  bool OpenFile(const std::string& path, std::string& error, std::string_view heading = {});
  /// Adds text to the current line.
  void Write(std::string_view text);
  /// Ends the current line with LF; an ERROR line goes out at once with the lines before it.
  void EndLine();
  /// Writes `text` as one whole line.
  void Line(std::string_view text);
  /// Writes a line at once without allocating, for when memory has run out.
  void EmergencyLine(const char* text) noexcept;
  /// Puts out the whole lines collected so far; the current line stays until it ends.
  void Flush() noexcept;
  /// Ends any unfinished line, puts everything out and closes the log file; standard error
  /// stays.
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
  /// The lines collected before they go out in one write. corvane's 79 thousand warnings on a
  /// design of a million pins (6 MB) took 79 thousand writes, 45 ms to a file and 50 to 140 ms
  /// to a pipe; in blocks of this size they take a hundred. It is also the size of a pipe's
  /// buffer, so a block never waits for a reader that is behind by less than a block.
  static constexpr size_t kBlockSize = 64 * 1024;

  /// Puts out the whole lines of the latest log made, from a signal handler: only write(2),
  /// and the lines are taken so that no other flush puts them out again.
  static void FlushForFatalSignal() noexcept;

 private:
  /// Puts `size` bytes into the block, sending out what is there first when they do not fit;
  /// a line longer than the block goes out in parts.
  void Append(const char* data, size_t size) noexcept;
  /// Writes out the part of the current line held in the block, for a line longer than it.
  void SendCurrentLine() noexcept;
  void Emit(const char* data, size_t size) noexcept;
  /// Notes the start of the current line, up to the length of the longest lead it may have.
  void NoteLineStart(std::string_view text);
  /// Takes `text` of the current line into the kept lines while the line still fits.
  void Keep(std::string_view text);
  /// Classifies the line that just ended and readies the next one. True for an ERROR line.
  bool LineEnded();
  /// Marks the block's bytes up to `used_` as whole lines, unless a signal handler took them.
  void MarkReady() noexcept;

  /// Whole lines in [0, ready_), then the current line up to used_.
  std::unique_ptr<char[]> block_;
  size_t used_ = 0;
  /// Set only by the caller's thread, except that a signal handler, on any thread, takes the
  /// ready lines by exchanging it for kTaken; a flush holds kTaken while it writes, so that
  /// the two never write the same lines.
  std::atomic<size_t> ready_{0};
  static constexpr size_t kTaken = ~size_t{0};
  bool line_sent_in_parts_ = false;  ///< the current line outgrew the block
  int console_;
  std::atomic<int> file_{-1};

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
