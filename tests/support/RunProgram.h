#pragma once

#include <string>
#include <vector>

namespace testing_support {

/// What a finished program left behind.
struct RunResult {
  int exit_status = -1;  ///< the exit code, or 128 + signal when a signal ended it
  std::string out;       ///< standard output
  std::string err;       ///< standard error (the session log)
};

/// Runs `program` with `args` in `cwd` (empty: the current folder), feeding `input` on standard
/// input and with the environment `env` (NAME=value entries) only; waits for it to end.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input, const std::string& cwd = "",
                     const std::vector<std::string>& env = {});

/// As RunProgram, with standard input closed, as KiCad starts a netlist generator.
RunResult RunProgramWithoutInput(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& cwd = "",
                                 const std::vector<std::string>& env = {});

/// As RunProgram, with standard output and standard error on one pipe, as a terminal or a
/// `2>&1 | less` shows them: `out` holds both in the order the program wrote them, `err` is
/// empty.
RunResult RunProgramOnOnePipe(const std::string& program, const std::vector<std::string>& args,
                              const std::string& input, const std::string& cwd = "",
                              const std::vector<std::string>& env = {});

/// A program started and not yet waited for, so that a test can work its windows while it
/// runs. Its standard streams are as RunProgram's: `input` from a file, output and error to
/// files.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::string& input, const std::string& cwd = "",
                 const std::vector<std::string>& env = {});
  /// Kills the program if it still runs.
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  /// Waits for the program to end. One still running after `guard_seconds` is killed (its
  /// status then tells the signal), so that a window nobody closes fails a test instead of
  /// holding it up.
  RunResult Finish(int guard_seconds = 60);

 private:
  std::string io_;
  int pid_ = -1;
};

/// The path of `name` on the test's PATH, as a shell would find it; empty when it is not there.
std::string FindOnPath(const std::string& name);

/// An X display number that nothing listens on, as a socket file or an abstract socket, so
/// that DISPLAY=:N names a display that is gone; -1 when every number tried is taken.
int UnusedXDisplay();

/// A --log file's `text` without the line that begins each run's lines there (the date and
/// time, the program, the design and the output); `headings`, where given, counts them.
std::string WithoutLogHeadings(const std::string& text, int* headings = nullptr);

/// A fresh empty folder under `base`, or under the system's temporary folder when `base` is
/// empty, removed with its content when the object goes.
class TempDir {
 public:
  explicit TempDir(const std::string& base = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  /// path() + "/" + name
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
/// Writes `content` to `path`, replacing it.
void WriteFile(const std::string& path, const std::string& content);
/// True when `path` names an existing file or folder.
bool Exists(const std::string& path);

}  // namespace testing_support
