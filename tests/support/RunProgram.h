#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

/// True in the Windows build, for the rows of a table that one system alone has.
#ifdef _WIN32
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

/// The name of the environment variable that names the user's home folder: HOME, or
/// USERPROFILE on Windows.
inline constexpr const char* kHomeVariable = kOnWindows ? "USERPROFILE" : "HOME";

/// True when the tests run as the superuser, whom file permissions do not bind; never on
/// Windows, where a read-only attribute binds everyone.
bool RunsAsSuperuser();

/// What a finished program left behind.
struct RunResult {
  int exit_status = -1;  ///< the exit code, or 128 + signal when a signal ended it
  std::string out;       ///< standard output
  std::string err;       ///< standard error (the session log)
  /// Windows: the line a program prints on standard error before its terminal form where it
  /// can show no window ("corvane: cannot show the dialog window (...), asking on the
  /// terminal"), as under wine without a display, taken off the front of `err` (or of `out`,
  /// on one pipe), so that the run's texts compare with the Linux ones, whose tests start the
  /// programs with no display named and so with no such line. The dialog's own tests hold the
  /// line itself. Always empty on POSIX.
  std::string no_window_notice;
};

/// Runs `program` with `args` in `cwd` (empty: the current folder), feeding `input` on standard
/// input and with the environment `env` (NAME=value entries) only; waits for it to end. On
/// Windows the program is started directly, not through a shell, with the arguments quoted as
/// the C runtime and CommandLineToArgvW take them apart, and SystemRoot is added to `env`
/// where it lacks it, since Windows' own libraries need it to load.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input, const std::string& cwd = "",
                     const std::vector<std::string>& env = {});

/// As RunProgram, with standard input closed, as KiCad starts a netlist generator; on
/// Windows standard input is the NUL device.
RunResult RunProgramWithoutInput(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& cwd = "",
                                 const std::vector<std::string>& env = {});

/// As RunProgram, with standard output and standard error on one pipe, as a terminal or a
/// `2>&1 | less` shows them: `out` holds both in the order the program wrote them, `err` is
/// empty.
RunResult RunProgramOnOnePipe(const std::string& program, const std::vector<std::string>& args,
                              const std::string& input, const std::string& cwd = "",
                              const std::vector<std::string>& env = {});

#ifdef _WIN32
/// Starts `program` with the command line `command_line` as it stands, standard input the NUL
/// device and, with `on_pipe`, output and error on one pipe read into `out`, else both on the
/// NUL device; with the test's console, or without `console` with none at all
/// (DETACHED_PROCESS), as KiCad starts a netlist generator on Windows.
RunResult RunCommandLine(const std::string& program, const std::string& command_line,
                         bool console, bool on_pipe, const std::string& cwd = "",
                         const std::vector<std::string>& env = {});
/// The path of `name` in Windows' system folder (cmd.exe).
std::string SystemProgram(const std::string& name);
/// One argument of a command line as CommandLineToArgvW and the C runtime take it back.
std::wstring QuotedArgument(const std::wstring& argument);
#endif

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
  [[maybe_unused]] int pid_ = -1;              ///< POSIX: the process id
  [[maybe_unused]] void* process_ = nullptr;  ///< Windows: the process's handle
};

/// The path of `name` on the test's PATH, as a shell would find it; empty when it is not there.
std::string FindOnPath(const std::string& name);

/// An X display number that nothing listens on, as a socket file or an abstract socket, so
/// that DISPLAY=:N names a display that is gone; -1 when every number tried is taken, and
/// always on Windows, whose programs reach no X display.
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

/// The file system's path for a name in UTF-8, the tests' own spelling of every name; on
/// Windows a plain std::string would be taken in the ANSI code page, where 回路.net has no
/// spelling.
std::filesystem::path PathOf(const std::string& utf8);
/// A path's name in UTF-8.
std::string Utf8Of(const std::filesystem::path& path);

/// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
/// Writes `content` to `path`, replacing it.
void WriteFile(const std::string& path, const std::string& content);
/// True when `path` names an existing file or folder.
bool Exists(const std::string& path);
/// The names in the folder `folder`, sorted, in UTF-8.
std::set<std::string> Entries(const std::string& folder);

}  // namespace testing_support
