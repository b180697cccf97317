// The real programs in what only Windows has: outputs that another program holds open or
// that carry the read-only attribute, one file under names that differ in case, in an 8.3
// short name or by a hard link, names outside any code page, drive letters and backslashes,
// paths longer than MAX_PATH, a quorbel.dll planted where the loader must not look, and the
// KiCad generator line as KiCad starts it there, through cmd and with no console at all.
#include <windows.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramRuns.h"
#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PathOf;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunProgramWithoutInput;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::Utf8Of;
using testing_support::WriteFile;
using namespace program_runs;

const std::string kWarningsBox = "Corvane: Netlister reported warnings -- check Session Log\n";
const std::string kErrorsBox = "Corvane: Netlister reported errors -- check Session Log\n";
const std::string kOlderOutput = "older output\r\n";

// `path` with its folders parted by backslashes, as a Windows user types it.
std::string Backslashed(const std::string& path) {
  return Utf8Of(PathOf(path).make_preferred());
}

// The lines of `log` that begin with "ERROR: ".
std::vector<std::string> ErrorLines(const std::string& log) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end == std::string::npos ? end : end - at);
    if (line.starts_with("ERROR: ")) lines.push_back(line);
    at = end == std::string::npos ? log.size() : end + 1;
  }
  return lines;
}

// Held open by the test without sharing, as an editor or a spreadsheet holds a file.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path)
      : handle_(::CreateFileW(PathOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() { Release(); }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (held()) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// An output that cannot be replaced is one ERROR line that names it; the older file stays as
// it was and nothing is left beside it.
TEST(WindowsPrograms, AnOutputThatCannotBeReplacedIsOneErrorAndTheOlderFileStays) {
  struct Case {
    const char* why;
    bool held_open;
    bool read_only;
    std::string reason;  // after the output's name
  };
  const Case cases[] = {
      {"held open by another program without sharing", true, false, "': Sharing violation"},
      {"the read-only attribute", false, true, "': Access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    const std::string output = dir.File("out.wir");
    WriteFile(output, kOlderOutput);
    if (c.read_only) {
      ASSERT_TRUE(::SetFileAttributesW(PathOf(output).c_str(), FILE_ATTRIBUTE_READONLY));
    }
    HeldOpen holder(c.held_open ? output : dir.File("nothing"));
    ASSERT_EQ(holder.held(), c.held_open);
    const std::set<std::string> before = Entries(dir.path());
    const RunResult run =
        RunProgramWithoutInput(CORVANE_PROGRAM, {"--output", "out.wir", kMixedNet}, dir.path());
    holder.Release();
    EXPECT_EQ(run.out, kErrorsBox);
    EXPECT_EQ(run.exit_status, 1);
    const std::vector<std::string> errors = ErrorLines(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    EXPECT_NE(errors.front().find("'out.wir" + c.reason), std::string::npos) << errors.front();
    EXPECT_EQ(ReadFile(output), kOlderOutput);
    EXPECT_EQ(Entries(dir.path()), before);
  }
}

// One file under another name is the design still: a name in other case, its 8.3 short name
// and a hard link to it are refused as the output, and the design stays whole.
TEST(WindowsPrograms, TheDesignUnderAnotherNameIsRefusedAsTheOutput) {
  TempDir dir;
  const std::string design = dir.File("Board Design.net");
  WriteFile(design, ReadFile(kMixedNet));
  fs::create_hard_link(PathOf(design), PathOf(dir.File("linked.net")));
  wchar_t short_name[MAX_PATH];
  const DWORD size = ::GetShortPathNameW(PathOf(design).c_str(), short_name, MAX_PATH);
  ASSERT_GT(size, 0u);
  ASSERT_LT(size, DWORD{MAX_PATH});
  const std::string short_path = Utf8Of(fs::path(std::wstring(short_name, size)));
  ASSERT_NE(PathOf(short_path).filename(), PathOf(design).filename()) << short_path;
  struct Case {
    const char* why;
    std::string output;
  };
  const Case cases[] = {
      {"the name in other case", dir.File("BOARD DESIGN.NET")},
      {"its 8.3 short name", short_path},
      {"a hard link", dir.File("linked.net")},
      {"through .. and backslashes", Backslashed(dir.File("sub/../Board Design.net"))},
  };
  fs::create_directory(PathOf(dir.File("sub")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::set<std::string> before = Entries(dir.path());
    const RunResult run =
        RunProgramWithoutInput(CORVANE_PROGRAM, {"--output", c.output, design}, dir.path());
    EXPECT_EQ(run.out, kErrorsBox);
    EXPECT_EQ(run.err, "ERROR: output file '" + c.output + "' is the design file '" + design +
                           "'\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(ReadFile(design), ReadFile(kMixedNet));
    EXPECT_EQ(Entries(dir.path()), before);
  }
}

// Names outside every code page, both separators, drive letters, relative names and paths
// longer than MAX_PATH all name the files they name: the wire list is the expected one.
TEST(WindowsPrograms, EveryWayOfNamingAFileReachesIt) {
  TempDir dir;
  // Z: is the drive under which wine shows the whole file system; the build tree is there.
  const std::string z_design = "Z:" + Backslashed(kMixedNet);
  std::string deep = "deep";
  while (deep.size() < 300) deep += "/a folder of a long name " + std::to_string(deep.size());
  fs::create_directories(PathOf(dir.File(deep)));
  fs::create_directories(PathOf(dir.File("sub folder")));
  for (const char* name : {"回路.net", "схема.net", "sub folder/board.net"}) {
    WriteFile(dir.File(name), ReadFile(kMixedNet));
  }
  WriteFile(dir.File(deep + "/board.net"), ReadFile(kMixedNet));
  struct Case {
    const char* why;
    std::string design;
    std::string output;  // as given; `written` is where it lands
    std::string written;
  };
  const Case cases[] = {
      {"wide names in and out", dir.File("回路.net"), "схема.wir", dir.File("схема.wir")},
      {"a Cyrillic design, an accented output", dir.File("схема.net"), "aé.wir",
       dir.File("aé.wir")},
      {"backslashes", Backslashed(dir.File("sub folder/board.net")),
       Backslashed(dir.File("sub folder/out.wir")), dir.File("sub folder/out.wir")},
      {"relative names with backslashes", "sub folder\\board.net", "sub folder\\rel.wir",
       dir.File("sub folder/rel.wir")},
      {"relative names with slashes and ..", "sub folder/../回路.net", "./sub folder/../up.wir",
       dir.File("up.wir")},
      {"a drive letter", z_design, "z.wir", dir.File("z.wir")},
      {"a path over 260 characters", dir.File(deep + "/board.net"), dir.File(deep + "/out.wir"),
       dir.File(deep + "/out.wir")},
      {"the same with backslashes", Backslashed(dir.File(deep + "/board.net")),
       Backslashed(dir.File(deep + "/back.wir")), dir.File(deep + "/back.wir")},
  };
  ASSERT_GT(dir.File(deep + "/board.net").size(), 260u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RunResult run =
        RunProgramWithoutInput(CORVANE_PROGRAM, {"--output", c.output, c.design}, dir.path());
    EXPECT_EQ(run.out, kWarningsBox);
    EXPECT_EQ(run.err, Expected("mixed-default.log"));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(c.written), Expected("mixed-default.wir"));
  }
  // The terminal form takes a wide name as the answer too, in UTF-8 on standard input.
  const RunResult asked =
      RunProgram(DRAVELNET_PROGRAM, {dir.File("回路.net")}, "回路.dnl\n", dir.path());
  EXPECT_EQ(asked.exit_status, 0);
  EXPECT_NE(ReadFile(dir.File("回路.dnl")), "");
}

// quorbel.dll is loaded from the program's own folder alone. A library of that name in the
// current folder or on PATH, here the recording one that writes down every call on standard
// output, is never taken: not while the program's own is missing, nor beside it.
TEST(WindowsPrograms, APlantedQuorbelDllIsNeverLoaded) {
  TempDir dir;
  for (const char* folder : {"alone", "beside", "work", "path"}) {
    fs::create_directory(PathOf(dir.File(folder)));
  }
  fs::copy_file(CORVANE_PROGRAM, PathOf(dir.File("alone/corvane.exe")));
  fs::copy_file(CORVANE_PROGRAM, PathOf(dir.File("beside/corvane.exe")));
  fs::copy_file(QUORBEL_LIBRARY, PathOf(dir.File("beside/quorbel.dll")));
  for (const char* folder : {"work", "path"}) {
    fs::copy_file(FRAME_RECORDING_LIBRARY, PathOf(dir.File(std::string(folder) + "/quorbel.dll")));
  }
  const std::vector<std::string> env = {"PATH=" + Backslashed(dir.File("path"))};
  const RunResult alone = RunProgramWithoutInput(
      dir.File("alone/corvane.exe"), {"--output", "out.wir", kMixedNet}, dir.File("work"), env);
  EXPECT_EQ(alone.out, "");
  EXPECT_TRUE(alone.err.starts_with("corvane: cannot load quorbel.dll: ")) << alone.err;
  EXPECT_NE(alone.err.find(Backslashed(dir.File("alone/quorbel.dll"))), std::string::npos)
      << alone.err;
  EXPECT_EQ(alone.exit_status, 2);
  EXPECT_FALSE(testing_support::Exists(dir.File("work/out.wir")));

  const RunResult beside = RunProgramWithoutInput(
      dir.File("beside/corvane.exe"), {"--output", "out.wir", kMixedNet}, dir.File("work"), env);
  EXPECT_EQ(beside.out, kWarningsBox);
  EXPECT_EQ(beside.err, Expected("mixed-default.log"));
  EXPECT_EQ(beside.exit_status, 0);
  EXPECT_EQ(ReadFile(dir.File("work/out.wir")), Expected("mixed-default.wir"));
}

// The generator line as the README gives it for Windows, "C:\...\corvane.exe" --output "%O"
// "%I", with KiCad's paths filled in: through cmd /c, and started with no console at all
// (DETACHED_PROCESS) and standard input the NUL device, its output and error on one pipe as
// KiCad reads them, or both on NUL. Each writes the wire list and ends as on Linux.
TEST(WindowsPrograms, RunAsKiCadsNetlistGeneratorOnWindows) {
  TempDir dir;
  // Where an installer puts it: a folder with a blank, the library beside the program.
  const std::string installed = dir.File("Program Files/Corvane");
  fs::create_directories(PathOf(installed));
  fs::create_directories(PathOf(dir.File("My Projects")));
  fs::copy_file(CORVANE_PROGRAM, PathOf(installed + "/corvane.exe"));
  fs::copy_file(QUORBEL_LIBRARY, PathOf(installed + "/quorbel.dll"));
  const std::string program = Backslashed(installed + "/corvane.exe");
  const std::string input = Backslashed(dir.File("My Projects/demo.xml"));
  fs::copy_file(kMixedXml, PathOf(input));
  ASSERT_TRUE(program.starts_with("C:\\")) << program;
  const auto line = [&](const std::string& output) {
    return "\"" + program + "\" --output \"" + output + "\" \"" + input + "\"";
  };
  const std::string cmd = testing_support::SystemProgram("cmd.exe");
  struct Case {
    const char* why;
    std::string output;
    bool through_cmd;
    bool on_pipe;
  };
  const Case cases[] = {
      {"through cmd /c", Backslashed(dir.File("My Projects/cmd.wir")), true, true},
      {"with no console, on a pipe", Backslashed(dir.File("My Projects/pipe.wir")), false, true},
      {"with no console, on NUL", Backslashed(dir.File("My Projects/quiet.wir")), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // cmd /c takes the rest of its line as it stands once it drops the outer quotes. It runs
    // with the test's console, as a user's cmd window does.
    const RunResult run =
        c.through_cmd
            ? testing_support::RunCommandLine(cmd, "cmd.exe /c \"" + line(c.output) + "\"", true,
                                              c.on_pipe, dir.path())
            : testing_support::RunCommandLine(program, line(c.output), false, c.on_pipe,
                                              dir.path());
    if (c.on_pipe) {
      EXPECT_EQ(run.out, Expected("mixed-default.log") + kWarningsBox);
    }
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(c.output), Expected("mixed-default.wir"));
  }
}

}  // namespace
