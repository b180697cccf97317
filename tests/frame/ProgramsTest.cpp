// The real programs with the real library, run from a terminal without a display (an empty
// environment), and once more after `cmake --install`.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kTiny = std::string(FRAME_DESIGNS_DIR) + "/tiny.net";
const std::string kNamePrompt = "Output Filename: ";
const std::string kCorvaneLog = "Initializing\nDone\n";
const std::string kDravelnetLog = "Creating Netlist...\nDone\n";
const std::string kOptionPrompts =
    "Sort Nets by Net Name [y/N]: Do not output pin numbers for Grid Array parts [y/N]: ";

// The names in a folder, sorted.
std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(Programs, AnswerHelpAndVersionWithoutADialog) {
  struct Case {
    const char* program;
    const char* name;
  };
  for (const Case& c : {Case{CORVANE_PROGRAM, "corvane"}, Case{DRAVELNET_PROGRAM, "dravelnet"}}) {
    SCOPED_TRACE(c.name);
    const RunResult help = RunProgram(c.program, {"--help"}, "");
    EXPECT_EQ(help.out.substr(0, help.out.find('\n') + 1),
              std::string("Usage: ") + c.name + " [--log FILE] [--project FILE] DESIGN\n");
    EXPECT_NE(help.out.find("--project FILE"), std::string::npos);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.exit_status, 0);

    const RunResult version = RunProgram(c.program, {"--version"}, "");
    EXPECT_EQ(version.out, std::string(c.name) + " " + PROJECT_VERSION_TEXT + "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.exit_status, 0);
  }
  // Beside other arguments --help is the library's to judge: a design name like any other.
  TempDir dir;
  const RunResult mixed = RunProgram(CORVANE_PROGRAM, {"--help", kTiny}, "", dir.path());
  EXPECT_EQ(mixed.out, kNamePrompt);
  EXPECT_EQ(mixed.exit_status, 0);
}

TEST(Programs, EndOfInputAtTheFirstPromptCancels) {
  for (const char* program : {CORVANE_PROGRAM, DRAVELNET_PROGRAM}) {
    SCOPED_TRACE(program);
    TempDir dir;
    const RunResult run = RunProgram(program, {"missing.net"}, "", dir.path());
    EXPECT_EQ(run.out, kNamePrompt);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{});
  }
}

TEST(Programs, AnEmptyNameIsAskedAgainAndTheRunWritesTheFile) {
  TempDir dir;
  const RunResult corvane = RunProgram(CORVANE_PROGRAM, {kTiny}, "\n\r\nout.wir\nn\nn\n",
                                       dir.path());
  EXPECT_EQ(corvane.out, kNamePrompt + kNamePrompt + kNamePrompt + kOptionPrompts);
  EXPECT_EQ(corvane.err, kCorvaneLog);
  EXPECT_EQ(corvane.exit_status, 0);

  const RunResult dravelnet = RunProgram(DRAVELNET_PROGRAM, {kTiny}, "\nout.net\n", dir.path());
  EXPECT_EQ(dravelnet.out, kNamePrompt + kNamePrompt);
  EXPECT_EQ(dravelnet.err, kDravelnetLog);
  EXPECT_EQ(dravelnet.exit_status, 0);

  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"out.net", "out.wir"}));
  EXPECT_NE(ReadFile(dir.File("out.wir")).find("R1"), std::string::npos);
  EXPECT_NE(ReadFile(dir.File("out.net")).find("R1"), std::string::npos);
}

// The command-line text must come back whole through the library's reading of it.
TEST(Programs, ReadADesignWhosePathHoldsSpacesQuotesAndBackslashes) {
  TempDir dir;
  const std::string design = dir.File("my \"odd\" board\\1.net");
  fs::copy_file(kTiny, design);
  const RunResult run = RunProgram(CORVANE_PROGRAM, {"--log", "run log.txt", design},
                                   "out.wir\nn\nn\n", dir.path());
  EXPECT_EQ(run.out, kNamePrompt + kOptionPrompts);
  EXPECT_EQ(run.err, kCorvaneLog);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(Exists(dir.File("out.wir")));
  EXPECT_EQ(ReadFile(dir.File("run log.txt")), run.err);
}

TEST(Programs, BadInputEndsWithOneErrorLineAndTheErrorsBox) {
  TempDir dir;
  const std::string tiny = ReadFile(kTiny);
  WriteFile(dir.File("empty.net"), "");
  WriteFile(dir.File("truncated.net"), tiny.substr(0, tiny.size() / 2));
  const char binary[] = "\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe(\0)";
  WriteFile(dir.File("binary.net"), std::string(binary, sizeof binary - 1));
  WriteFile(dir.File("file"), "not a folder\n");
  const bool root = geteuid() == 0;
  fs::create_directory(dir.File("locked"));

  struct Case {
    const char* why;
    bool dravelnet;
    std::string design;
    std::string output;  // relative to the run's folder
    std::string log;     // the whole session log
  };
  const std::string d = dir.path() + "/";
  const Case cases[] = {
      {"a design that does not exist", false, d + "no such \"board\".net", "out.wir",
       "ERROR: " + d + "no such \"board\".net: cannot read: No such file or directory\n"},
      {"dravelnet says it in its own box", true, d + "missing.net", "out.net",
       "ERROR: " + d + "missing.net: cannot read: No such file or directory\n"},
      {"an empty design", false, d + "empty.net", "out.wir",
       "ERROR: " + d + "empty.net: the file is empty\n"},
      {"a design cut off halfway", false, d + "truncated.net", "out.wir",
       "ERROR: " + d + "truncated.net:26:48: expected ')' but found end of file\n"},
      {"a binary file", false, d + "binary.net", "out.wir",
       "ERROR: " + d + "binary.net:1:1: not a KiCad netlist (expected '(export' or '<export')\n"},
      {"an output folder that does not exist", false, kTiny, "nowhere/out.wir",
       "ERROR: cannot create 'nowhere/out.wir': No such file or directory\n"},
      {"an output folder that is a file", false, kTiny, "file/out.wir",
       "ERROR: cannot create 'file/out.wir': Not a directory\n"},
      {"a read-only output folder", false, kTiny, "locked/out.wir",
       "ERROR: cannot create 'locked/out.wir': Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const bool locked = c.output.rfind("locked/", 0) == 0;
    if (locked && root) continue;  // root writes into any folder
    const std::string output_path = dir.File(c.output);
    const bool output_folder_exists = fs::is_directory(fs::path(output_path).parent_path());
    if (output_folder_exists) WriteFile(output_path, "older output\n");
    if (locked) chmod(dir.File("locked").c_str(), 0500);
    const std::set<std::string> before = Entries(dir.path());

    const RunResult run =
        RunProgram(c.dravelnet ? DRAVELNET_PROGRAM : CORVANE_PROGRAM, {c.design},
                   c.output + (c.dravelnet ? "\n" : "\nn\nn\n"), dir.path());
    EXPECT_EQ(run.out, c.dravelnet
                           ? kNamePrompt +
                                 "dravelnet: Netlister reported errors -- check Session Log\n"
                           : kNamePrompt + kOptionPrompts +
                                 "Corvane: Netlister reported errors -- check Session Log\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, c.log);
    // The older file stays as it was, and no half-written file is left beside it.
    if (output_folder_exists) {
      EXPECT_EQ(ReadFile(output_path), "older output\n");
    }
    EXPECT_EQ(Entries(dir.path()), before);
    if (locked) {
      EXPECT_EQ(Entries(dir.File("locked")), std::set<std::string>{"out.wir"});
      chmod(dir.File("locked").c_str(), 0700);
    }
  }
}

TEST(Programs, RunAfterInstallation) {
  TempDir prefix;
  const RunResult install = RunProgram(CMAKE_PROGRAM,
                                       {"--install", PROJECT_BUILD_DIR, "--prefix", prefix.path()},
                                       "", "", {"PATH=/usr/bin:/bin"});
  ASSERT_EQ(install.exit_status, 0) << install.out << install.err;

  TempDir work;
  const RunResult run = RunProgram(prefix.File("bin/corvane"), {kTiny}, "tiny.wir\ny\nn\n",
                                   work.path());
  EXPECT_EQ(run.out, kNamePrompt + kOptionPrompts);
  EXPECT_EQ(run.err, kCorvaneLog);
  EXPECT_EQ(run.exit_status, 0);
  // The installed program writes what the one in the build tree writes.
  const RunResult built = RunProgram(CORVANE_PROGRAM, {kTiny}, "built.wir\ny\nn\n", work.path());
  ASSERT_EQ(built.exit_status, 0);
  EXPECT_NE(ReadFile(work.File("tiny.wir")), "");
  EXPECT_EQ(ReadFile(work.File("tiny.wir")), ReadFile(work.File("built.wir")));
}

}  // namespace
