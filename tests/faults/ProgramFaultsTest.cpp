// The built programs, run from a terminal without a display (an empty environment), against
// designs that cannot be read and outputs that cannot be written. Every such run must end in
// one "ERROR: " line that says where and why, the errors box and status 1, and must leave an
// older output file as it was, with no temporary file beside it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OwnDevices.h"
#include "RunProgram.h"

// Whether this test runs in the address-sanitizer build (GCC and clang say so differently).
#if defined(__SANITIZE_ADDRESS__)
#define FAULTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FAULTS_UNDER_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::Exists;
using testing_support::FullFileSystem;
using testing_support::OwnDevices;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kBoard = std::string(FAULTS_DESIGNS_DIR) + "/board.net";
const std::string kPrlimit = "/usr/bin/prlimit";
const std::string kSetpriv = "/usr/bin/setpriv";
const std::string kOlderOutput = "older output\r\n";

struct Program {
  const char* path;
  std::string output;   // the output file name the run is given
  std::string answers;  // what follows the name at the terminal form's prompts
  std::string log;      // the session log of a run that wrote its file
  std::string errors_box;  // standard output of a run that ended in an error
  std::string warnings_box;  // standard output of a run that reported warnings
  std::string prompts;       // standard output of a run that reported nothing
};

const Program kCorvane{
    CORVANE_PROGRAM, "out.wir", "\nn\nn\n", "Initializing\nDone\n",
    "Output Filename: Sort Nets by Net Name [y/N]: Do not output pin numbers for Grid Array "
    "parts [y/N]: Corvane: Netlister reported errors -- check Session Log\n",
    "Output Filename: Sort Nets by Net Name [y/N]: Do not output pin numbers for Grid Array "
    "parts [y/N]: Corvane: Netlister reported warnings -- check Session Log\n",
    "Output Filename: Sort Nets by Net Name [y/N]: Do not output pin numbers for Grid Array "
    "parts [y/N]: "};
const Program kDravelnet{
    DRAVELNET_PROGRAM, "out.net", "\n", "Creating Netlist...\nDone\n",
    "Output Filename: dravelnet: Netlister reported errors -- check Session Log\n",
    "Output Filename: dravelnet: Netlister reported warnings -- check Session Log\n",
    "Output Filename: "};

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A run of `program` in `dir` that must fail: the errors box, status 1, and the folder as it
// was before, an older output file included. `wrapper` goes before the program (prlimit).
RunResult RunFailing(const Program& program, const TempDir& dir, const std::string& design,
                     const std::string& output, const std::vector<std::string>& wrapper = {}) {
  const std::string output_path = output.front() == '/' ? output : dir.File(output);
  const bool keeps_older =
      output.front() != '/' && fs::is_directory(fs::path(output_path).parent_path());
  if (keeps_older) WriteFile(output_path, kOlderOutput);
  const std::set<std::string> before = Entries(dir.path());

  std::vector<std::string> args = wrapper;
  if (!wrapper.empty()) args.push_back(program.path);
  args.push_back(design);
  const RunResult run = RunProgram(wrapper.empty() ? program.path : kPrlimit, args,
                                   output + program.answers, dir.path());
  EXPECT_EQ(run.out, program.errors_box);
  EXPECT_EQ(run.exit_status, 1);
  if (keeps_older) {
    EXPECT_EQ(ReadFile(output_path), kOlderOutput);
  }
  EXPECT_EQ(Entries(dir.path()), before);
  return run;
}

// "ERROR: DESIGN:LINE:COLUMN: what" and nothing else: one line, with a place in the file.
bool IsOneLocatedError(const std::string& log, const std::string& design) {
  const std::string lead = "ERROR: " + design + ":";
  if (log.compare(0, lead.size(), lead) != 0) return false;
  size_t at = lead.size();
  for (int number = 0; number < 2; ++number) {
    const size_t digits = at;
    while (at < log.size() && std::isdigit(static_cast<unsigned char>(log[at]))) ++at;
    if (at == digits || log[digits] == '0' || at >= log.size() || log[at] != ':') return false;
    ++at;
  }
  return log.compare(at, 1, " ") == 0 && log.size() > at + 2 && log.find('\n') == log.size() - 1;
}

std::string Repeat(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t k = 0; k < times; ++k) out += text;
  return out;
}

// A design of `parts` parts with two pins each, one net for each part.
std::string LargeDesign(int parts) {
  std::string text = "(export (version \"E\")\n  (components\n";
  for (int k = 1; k <= parts; ++k) {
    text += "    (comp (ref \"R" + std::to_string(k) +
            "\") (value \"10k\") (footprint \"R_0603\"))\n";
  }
  text += "  )\n  (nets\n";
  for (int k = 1; k <= parts; ++k) {
    const std::string ref = "\"R" + std::to_string(k) + "\"";
    text += "    (net (code \"" + std::to_string(k) + "\") (name \"/n" + std::to_string(k) +
            "\") (node (ref " + ref + ") (pin \"1\")) (node (ref " + ref + ") (pin \"2\")))\n";
  }
  return text + "  ))\n";
}

// A full disk is a device of the test's own, which a run that took it for a regular file would
// replace, and a file system of its own that the older output fills.
TEST(Faults, AFailedWriteEndsInOneErrorAndKeepsTheOlderFile) {
  TempDir dir;
  WriteFile(dir.File("file"), "a file, not a folder\n");
  fs::create_directory(dir.File("locked"));
  fs::create_directory(dir.File("filled"));
  const bool root = geteuid() == 0;
  const OwnDevices devices;
  const std::string full = devices.Full();
  const FullFileSystem filled(dir.File("filled"));

  struct Case {
    const char* why;
    const Program& program;
    std::string output;
    std::string log;
  };
  const Case cases[] = {
      {"the disk is full", kCorvane, full,
       kCorvane.log + "ERROR: cannot write '" + full + "': No space left on device\n"},
      {"the disk is full under dravelnet", kDravelnet, full,
       kDravelnet.log + "ERROR: cannot write '" + full + "': No space left on device\n"},
      {"the file system is full", kDravelnet, "filled/out.net",
       kDravelnet.log + "ERROR: cannot write 'filled/out.net': No space left on device\n"},
      {"the output folder is missing", kDravelnet, "nowhere/out.net",
       "ERROR: cannot create 'nowhere/out.net': No such file or directory\n"},
      {"the output folder's path goes through a file", kDravelnet, "file/out.net",
       "ERROR: cannot create 'file/out.net': Not a directory\n"},
      {"the output folder is read-only", kDravelnet, "locked/out.net",
       "ERROR: cannot create 'locked/out.net': Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const bool locked = c.output.rfind("locked/", 0) == 0;
    // Root writes into a read-only folder; the path through a file stands in for it there.
    if (locked && root) {
      std::cout << "[   NOTE   ] running as root: the read-only folder case is left out\n";
      continue;
    }
    const bool on_filled = c.output.rfind("filled/", 0) == 0;
    if (c.output == full && !devices.lack().empty()) continue;
    if (on_filled && !filled.lack().empty()) continue;
    if (locked) chmod(dir.File("locked").c_str(), 0500);
    const RunResult run = RunFailing(c.program, dir, kBoard, c.output);
    EXPECT_EQ(run.err, c.log);
    if (on_filled) {
      EXPECT_EQ(Entries(dir.File("filled")), std::set<std::string>{"out.net"});
    }
    if (locked) {
      EXPECT_EQ(Entries(dir.File("locked")), std::set<std::string>{"out.net"});
      chmod(dir.File("locked").c_str(), 0700);
    }
  }
  EXPECT_EQ(devices.Replaced(), "");
  std::string left_out;
  if (!devices.lack().empty()) left_out = "the rows of a full device: " + devices.lack();
  if (!filled.lack().empty()) {
    left_out += (left_out.empty() ? "" : "; ") + std::string("the row of a full file system: ") +
                filled.lack();
  }
  if (!left_out.empty()) GTEST_SKIP() << "left out " << left_out;
}

// At the file-size limit the system sends SIGXFSZ, which must not kill the run: the write
// fails with "File too large" and is reported like any other.
TEST(Faults, TheFileSizeLimitIsAWriteErrorNotAKill) {
  if (access(kPrlimit.c_str(), X_OK) != 0) GTEST_SKIP() << kPrlimit << " is missing";
  TempDir dir;
  // The limit holds for the captured standard streams too, so it leaves them room.
  const std::string medium = dir.File("medium.net");
  WriteFile(medium, LargeDesign(300));
  const std::string large = dir.File("large.net");
  WriteFile(large, LargeDesign(20000));

  struct Case {
    const char* why;
    const Program& program;
    std::string design;
    std::string limit;
  };
  const Case cases[] = {
      {"reached by the last block", kCorvane, medium, "--fsize=16384"},
      {"reached part-way", kCorvane, large, "--fsize=1100000"},
      {"reached part-way under dravelnet", kDravelnet, large, "--fsize=1100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RunResult run = RunFailing(c.program, dir, c.design, c.program.output, {c.limit});
    EXPECT_EQ(run.err,
              c.program.log + "ERROR: cannot write '" + c.program.output + "': File too large\n");
  }

  // The same large design writes in full without the limit, so the limit was what failed.
  const RunResult whole = RunProgram(kDravelnet.path, {large}, "whole.net\n", dir.path());
  EXPECT_EQ(whole.err, kDravelnet.log);
  EXPECT_EQ(whole.exit_status, 0);
  EXPECT_GT(fs::file_size(dir.File("whole.net")), 1100000u);

  // On standard output what went out cannot be taken back: the blocks before the limit stay,
  // and the error line and the status say that the netlist there is cut.
  const RunResult cut = RunProgram(
      kPrlimit,
      {"--fsize=1100000", "/bin/sh", "-c", "exec \"$0\" -o - \"$1\" > cut.net", kDravelnet.path,
       large},
      "", dir.path());
  EXPECT_EQ(cut.out, "");
  EXPECT_EQ(cut.err, kDravelnet.log +
                         "ERROR: cannot write to standard output: File too large; what reached it "
                         "is not the whole netlist\n"
                         "dravelnet: Netlister reported errors -- check Session Log\n");
  EXPECT_EQ(cut.exit_status, 1);
  const std::string written = ReadFile(dir.File("cut.net"));
  EXPECT_GT(written.size(), 0u);
  EXPECT_LT(written.size(), fs::file_size(dir.File("whole.net")));
  EXPECT_TRUE(ReadFile(dir.File("whole.net")).starts_with(written)) << "a cut, not a change";
}

TEST(Faults, ABadDesignEndsInOneLocatedError) {
  TempDir dir;
  const std::string board = ReadFile(kBoard);
  std::string utf16;  // the design as UTF-16 with its byte order mark, as some editors save it
  utf16 += "\xFF\xFE";
  for (const char c : board) {
    utf16 += c;
    utf16 += '\0';
  }
  std::string binary;
  for (int k = 0; k < 4096; ++k) binary += static_cast<char>((k * 167 + 1) % 256);

  struct Case {
    const char* why;
    const Program& program;
    std::string name;
    std::string content;
    std::string error;  // after "ERROR: " and the design's path
  };
  const Case cases[] = {
      {"empty", kCorvane, "empty.net", "", ": the file is empty"},
      {"only blanks", kDravelnet, "blank.net", "\n \t\r\n", ": the file is empty"},
      {"binary", kDravelnet, "binary.net", binary,
       ":1:1: not a KiCad netlist (expected '(export' or '<export')"},
      {"UTF-16 with a byte order mark", kCorvane, "utf16.net", utf16,
       ":1:1: not a KiCad netlist (expected '(export' or '<export')"},
      {"UTF-16 without one", kDravelnet, "utf16le.net", utf16.substr(2),
       ":1:1: not a KiCad netlist (expected '(export')"},
      {"lists nested a million deep", kCorvane, "deep.net",
       "(export " + std::string(1000000, '('), ":1:264: nesting deeper than 256 levels"},
      {"elements nested a million deep", kDravelnet, "deep.xml",
       "<export version=\"E\">" + Repeat("<a>", 1000000), ":1:786: nesting deeper than 256 levels"},
      {"an atom of 100 MB that never ends", kCorvane, "atom.net",
       "(export (version \"E\") (design (source \"" + std::string(100u << 20, 'A'),
       ":1:39: unterminated quoted text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string design = dir.File(c.name);
    WriteFile(design, c.content);
    const RunResult run = RunFailing(c.program, dir, design, c.program.output);
    EXPECT_EQ(run.err, "ERROR: " + design + c.error + "\n");
    fs::remove(design);
  }
}

TEST(Faults, ADesignCutAfterAnyLineEndsInOneLocatedError) {
  TempDir dir;
  const std::string board = ReadFile(kBoard);
  const std::string design = dir.File("cut.net");
  int line = 0;
  for (size_t end = board.find('\n'); end != std::string::npos && end + 1 < board.size();
       end = board.find('\n', end + 1)) {
    ++line;
    SCOPED_TRACE("cut after line " + std::to_string(line));
    WriteFile(design, board.substr(0, end + 1));
    // The two programs share the reader; taking turns covers both without doubling the runs.
    const RunResult run = RunFailing(line % 2 == 0 ? kCorvane : kDravelnet, dir, design,
                                     line % 2 == 0 ? kCorvane.output : kDravelnet.output);
    EXPECT_TRUE(IsOneLocatedError(run.err, design)) << run.err;
  }
  EXPECT_GT(line, 40);
}

// Inputs that once crashed a fuzz target: each must now be read, or refused, cleanly by both
// programs. Under the sanitizer build a fault in the library ends the run with a report.
TEST(Faults, CrashFixturesRunCleanly) {
  int fixtures = 0;
  for (const auto& entry : fs::directory_iterator(FAULTS_CRASHES_DIR)) {
    ++fixtures;
    for (const Program* program : {&kCorvane, &kDravelnet}) {
      SCOPED_TRACE(entry.path().filename().string() + " under " + program->path);
      TempDir dir;
      const RunResult run = RunProgram(program->path, {entry.path().string()},
                                       program->output + program->answers, dir.path());
      EXPECT_TRUE(run.exit_status == 0 || run.exit_status == 1) << run.exit_status;
      EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
      if (run.exit_status == 0) {
        EXPECT_TRUE(Exists(dir.File(program->output)));
      }
    }
  }
  EXPECT_GT(fixtures, 0);
}

// File names may hold any byte but '/' and NUL; the command-line text must bring each back whole
// to the library, line breaks and other blanks included.
TEST(Faults, ADesignWhoseNameHoldsLineBreaksAndBlanksIsRead) {
  TempDir dir;
  const std::string board = ReadFile(kBoard);
  for (const char* name : {"line\nbreak.net", "carriage\rreturn.net", "form\ffeed\v.net",
                           " lead and trail .net"}) {
    SCOPED_TRACE(name);
    WriteFile(dir.File(name), board);
    const RunResult run =
        RunProgram(kCorvane.path, {dir.File(name)}, "out.wir\nn\nn\n", dir.path());
    EXPECT_EQ(run.err, kCorvane.log);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(ReadFile(dir.File("out.wir")), "");
    fs::remove(dir.File("out.wir"));
  }
}

// A project list that is a device reading without end (or a FIFO nobody closes) must not be
// read into memory until it runs out; the netlist itself is written all the same. The device is
// the test's own.
TEST(Faults, AProjectListThatNeverEndsIsNotReadWhole) {
#if defined(FAULTS_UNDER_ASAN)
  GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#else
  if (access(kPrlimit.c_str(), X_OK) != 0) GTEST_SKIP() << kPrlimit << " is missing";
  const OwnDevices devices;
  if (!devices.lack().empty()) GTEST_SKIP() << devices.lack();
  TempDir dir;
  // The limit keeps a faulty library from taking the machine's memory with it.
  const RunResult run = RunProgram(
      kPrlimit, {"--as=2000000000", kDravelnet.path, "--project", devices.Zero(), kBoard},
      "out.net\n", dir.path());
  // The hand-over failed, so the run did not do all it was asked to.
  EXPECT_EQ(run.out, kDravelnet.errors_box);
  EXPECT_EQ(run.err, kDravelnet.log + "ERROR: cannot read project list '" + devices.Zero() +
                         "': it is not a regular file\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(Exists(dir.File("out.net")));
  EXPECT_EQ(devices.Replaced(), "");
#endif
}

// Problems that once lost a part or a file's content, or that the user never learned of. Each
// row is a run of a real program in a folder that holds the design, an older output, a log and
// a project list; afterwards every file but those the row lets change is as it was, and no
// file came or went but those.
TEST(Faults, NothingIsLostAndEveryProblemReachesTheUser) {
  const std::string board = ReadFile(kBoard);
  const auto with = [&board](const std::string& from, const std::string& to) {
    std::string text = board;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string shared_reference =
      with("(comp (ref \"U1\")", "(comp (ref \"R1\") (value \"4k\")) (comp (ref \"U1\")");
  const std::string empty_pin = with("(pin \"1\")", "(pin \"\")");
  const std::string unlisted_part = with("(ref \"U1\")\n      (value", "(ref \"U2\")\n      (value");

  const std::string older_log = "older log\n";
  const std::string older_list = "/older/entry\n";
  struct Case {
    const char* why;
    const Program& program;
    std::string design;                // the content of board.net
    std::vector<std::string> options;  // before the design
    std::string output;                // the name given at the prompt, unless --output is
    int exit_status;
    char box;              // 'E', 'W' or 0 for none
    std::string log_line;  // a line the session log has once; empty: the log of a clean run
    std::set<std::string> changed;  // the files the run may change or make
  };
  const Case cases[] = {
      {"a reference given to a second part", kDravelnet, shared_reference, {}, "out", 0, 'W',
       "WARNING: Reference 'R1' is given to more than one part; annotate the schematic", {"out"}},
      {"an empty pin number", kCorvane, empty_pin, {}, "out", 0, 0, "", {"out"}},
      {"a part the component list lacks warns in corvane too", kCorvane, unlisted_part, {},
       "out", 0, 'W', "WARNING: Part 'U1' is not in the component list", {"out"}},
      {"the project list is the design", kCorvane, board, {"--project", "board.net"}, "out", 1,
       'E', "ERROR: project list 'board.net' is the design file '$D/board.net'", {}},
      {"the project list is the output", kCorvane, board, {"--project", "out"}, "out", 1, 'E',
       "ERROR: project list 'out' is the output file 'out'", {}},
      {"the log is the output", kDravelnet, board, {"--log", "out"}, "out", 1, 'E',
       "ERROR: output file 'out' is the log file 'out'", {}},
      {"the project list is the log, through ..", kDravelnet, board,
       {"--log", "log.txt", "--project", "folder/../log.txt"}, "out", 1, 'E',
       "ERROR: project list 'folder/../log.txt' is the log file 'log.txt'", {}},
      {"a log and an output of one name, neither made yet", kCorvane, board, {"--log", "new"},
       "new", 1, 'E', "ERROR: output file 'new' is the log file 'new'", {}},
      {"the same, the log's name written another way", kCorvane, board, {"--log", "./new"},
       "new", 1, 'E', "ERROR: output file 'new' is the log file './new'", {}},
      {"a project list and an output neither made yet, one through ..", kDravelnet, board,
       {"--project", "folder/../new"}, "new", 1, 'E',
       "ERROR: project list 'folder/../new' is the output file 'new'", {}},
      {"--output names a link to the design", kCorvane, board, {"--output", "link.net"}, "", 1,
       'E', "ERROR: output file 'link.net' is the design file '$D/board.net'", {}},
      {"the project list is a folder: one error, in the log file too", kCorvane, board,
       {"--log", "log.txt", "--project", "folder"}, "out", 1, 'E',
       "ERROR: cannot read project list 'folder': it is not a regular file", {"out", "log.txt"}},
      {"the project list's folder is missing", kDravelnet, board,
       {"--project", "nowhere/list.txt"}, "out", 1, 'E',
       "ERROR: cannot add 'out' to project list 'nowhere/list.txt': No such file or directory",
       {"out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    WriteFile(dir.File("board.net"), c.design);
    WriteFile(dir.File("out"), kOlderOutput);
    WriteFile(dir.File("log.txt"), older_log);
    WriteFile(dir.File("list.txt"), older_list);
    fs::create_directory(dir.File("folder"));
    fs::create_symlink("board.net", dir.File("link.net"));
    std::map<std::string, std::string> before;
    for (const std::string& name : Entries(dir.path())) {
      if (name != "folder") before[name] = ReadFile(dir.File(name));
    }

    std::vector<std::string> args = c.options;
    args.push_back(dir.File("board.net"));
    const RunResult run =
        RunProgram(c.program.path, args, c.output + c.program.answers, dir.path());
    EXPECT_EQ(run.exit_status, c.exit_status);
    // With --output nothing is asked: the closing line alone.
    const bool asked =
        std::find(c.options.begin(), c.options.end(), "--output") == c.options.end();
    const std::string box = c.box == 'E'   ? c.program.errors_box
                            : c.box == 'W' ? c.program.warnings_box
                                           : c.program.prompts;
    EXPECT_EQ(run.out, asked ? box : box.substr(c.program.prompts.size()));
    if (c.log_line.empty()) {
      EXPECT_EQ(run.err, c.program.log);
    } else {
      std::string line = c.log_line;
      const size_t at = line.find("$D");
      if (at != std::string::npos) line.replace(at, 2, dir.path());
      const size_t first = run.err.find(line + "\n");
      EXPECT_NE(first, std::string::npos) << run.err;
      EXPECT_EQ(run.err.find(line + "\n", first + 1), std::string::npos) << "logged twice";
    }

    for (const auto& [name, content] : before) {
      if (c.changed.count(name) == 0) {
        EXPECT_EQ(ReadFile(dir.File(name)), content) << name;
      }
    }
    // Every line of the run, the hand-over's included, reached the log file as well.
    if (c.changed.count("log.txt") != 0) {
      int headings = 0;
      EXPECT_EQ(testing_support::WithoutLogHeadings(ReadFile(dir.File("log.txt")), &headings),
                older_log + run.err);
      EXPECT_EQ(headings, 1);
    }
    std::set<std::string> wanted = {"board.net", "link.net", "out", "log.txt", "list.txt",
                                    "folder"};
    wanted.insert(c.changed.begin(), c.changed.end());
    EXPECT_EQ(Entries(dir.path()), wanted);
  }
}

// Who owns a file that a case below makes.
enum class Owner { kUser, kOther, kSuperuser };

// The user that the runs below are made as. Permissions do not bind the superuser, so under it
// each run drops to `nobody` through setpriv, and the files of other users are made with
// chown; any other user runs them as itself and cannot make another user's files.
class UnprivilegedUser {
 public:
  static constexpr uid_t kNobody = 65534;
  static constexpr uid_t kOtherUser = 65533;  // owns the files "another user" made
  static constexpr const char* kRunBoard = "board.net";

  UnprivilegedUser()
      : superuser_(geteuid() == 0),
        uid_(superuser_ ? kNobody : geteuid()),
        gid_(superuser_ ? kNobody : getegid()) {}

  /// Why no unprivileged run can be made here; empty when one can.
  std::string Lack() const {
    if (!superuser_) return "";
    if (access(kSetpriv.c_str(), X_OK) != 0) return kSetpriv + " is missing";
    // A build tree in the superuser's home, say, is out of this user's reach.
    const RunResult probe = RunProgram(kSetpriv, {"--reuid=" + std::to_string(uid_),
                                                  "--regid=" + std::to_string(gid_),
                                                  "--clear-groups", "/usr/bin/test", "-r",
                                                  kCorvane.path},
                                       "", "");
    if (probe.exit_status != 0) {
      return std::string(kCorvane.path) + " is out of reach of uid " + std::to_string(uid_);
    }
    return "";
  }
  uid_t uid() const { return uid_; }
  /// Whether files of `owner` can be made here.
  bool CanMake(Owner owner) const { return superuser_ || owner == Owner::kUser; }
  /// Gives `path` itself (a link, not what it names) to `owner`.
  void Give(const std::string& path, Owner owner) const {
    if (!superuser_) return;
    const uid_t uid = owner == Owner::kUser ? uid_ : owner == Owner::kOther ? kOtherUser : 0;
    const gid_t gid = owner == Owner::kUser ? gid_ : owner == Owner::kOther ? kOtherUser : 0;
    ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
  }
  /// Gives the folder of a run to this user, with a copy of the board in it: the source tree
  /// may lie where this user cannot reach, such as the superuser's home.
  void Prepare(const TempDir& dir) const {
    Give(dir.path(), Owner::kUser);
    ASSERT_TRUE(fs::copy_file(kBoard, dir.File(kRunBoard)));
    ASSERT_EQ(chmod(dir.File(kRunBoard).c_str(), 0644), 0);
  }
  /// Runs `program` on the board as this user in `dir`, made by Prepare, writing `output`.
  RunResult Run(const Program& program, const TempDir& dir, const std::string& output) const {
    std::vector<std::string> args;
    if (superuser_) {
      args = {"--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
              "--clear-groups", program.path};
    }
    args.push_back(dir.File(kRunBoard));
    return RunProgram(superuser_ ? kSetpriv : program.path, args, output + program.answers,
                      dir.path());
  }

 private:
  bool superuser_;
  uid_t uid_;
  gid_t gid_;
};

// "file 0644 65534": what Tree tells of one name.
std::string TreeEntry(const char* type, mode_t mode, uid_t owner) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %04o %u", type, static_cast<unsigned>(mode & 07777),
                static_cast<unsigned>(owner));
  return text;
}

// Every name in `folder` and below, with its type, mode and owner: a temporary file left
// behind, or a file replaced by one of another owner or mode, shows as a change.
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info {};
    lstat(entry.path().c_str(), &info);
    const char* type = S_ISLNK(info.st_mode) ? "link" : S_ISDIR(info.st_mode) ? "folder" : "file";
    tree[fs::relative(entry.path(), folder).string()] =
        TreeEntry(type, info.st_mode, info.st_uid);
  }
  return tree;
}

// The output's folder is tried before the design is read, so a folder the user may not write
// is told at once: here before a design that would fail only at its end, as a long read would.
// Permissions do not bind the superuser, so the run is made as another user there.
TEST(Faults, AnOutputFolderTheUserMayNotWriteIsToldBeforeTheDesignIsRead) {
  const UnprivilegedUser user;
  if (!user.Lack().empty()) GTEST_SKIP() << user.Lack();
  for (const Program* program : {&kCorvane, &kDravelnet}) {
    SCOPED_TRACE(program->path);
    TempDir dir;
    user.Prepare(dir);
    const std::string board = ReadFile(kBoard);
    WriteFile(dir.File(UnprivilegedUser::kRunBoard), board.substr(0, board.size() - 3));
    fs::create_directory(dir.File("locked"));
    user.Give(dir.File("locked"), Owner::kUser);
    chmod(dir.File("locked").c_str(), 0500);
    const std::map<std::string, std::string> before = Tree(dir.path());

    const RunResult run = user.Run(*program, dir, "locked/" + program->output);
    EXPECT_EQ(run.err,
              "ERROR: cannot create 'locked/" + program->output + "': Permission denied\n");
    EXPECT_EQ(run.out, program->errors_box);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(Tree(dir.path()), before);
    chmod(dir.File("locked").c_str(), 0700);
  }
}

// The rename that puts an output in place needs only the folder's permission, so it would
// replace a file that the user may not write; such a file is refused as unwritable, and a file
// that is replaced keeps its mode.
TEST(Faults, AnOutputTheUserMayNotWriteIsRefused) {
  const UnprivilegedUser user;
  if (!user.Lack().empty()) GTEST_SKIP() << user.Lack();
  struct Case {
    const char* why;
    const Program& program;
    Owner owner;  // of the older output
    mode_t mode;  // of the older output
    bool refused;
  };
  const Case cases[] = {
      {"the user's own file, read-only", kCorvane, Owner::kUser, 0444, true},
      {"another user's file that only its owner may write", kDravelnet, Owner::kOther, 0644, true},
      {"the superuser's file that only its owner may write", kCorvane, Owner::kSuperuser, 0644,
       true},
      {"another user's file that anyone may write", kCorvane, Owner::kOther, 0666, false},
      {"the user's own file, private", kDravelnet, Owner::kUser, 0600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (!user.CanMake(c.owner)) {
      std::cout << "[   NOTE   ] not the superuser: '" << c.why << "' is left out\n";
      continue;
    }
    TempDir dir;
    user.Prepare(dir);
    const std::string output = dir.File(c.program.output);
    WriteFile(output, kOlderOutput);
    user.Give(output, c.owner);
    chmod(output.c_str(), c.mode);
    std::map<std::string, std::string> expected = Tree(dir.path());

    const RunResult run = user.Run(c.program, dir, c.program.output);
    if (c.refused) {
      EXPECT_EQ(run.err, "ERROR: cannot write '" + c.program.output + "': Permission denied\n");
      EXPECT_EQ(run.out, c.program.errors_box);
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(ReadFile(output), kOlderOutput);
    } else {
      EXPECT_EQ(run.err, c.program.log);
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_NE(ReadFile(output), kOlderOutput);
      // The new file is the user's, with the older file's mode.
      expected[c.program.output] = TreeEntry("file", c.mode, user.uid());
    }
    EXPECT_EQ(Tree(dir.path()), expected);
  }
}

// A symbolic link as the output is followed and the file it names replaced, as opening it
// would. In a sticky folder that every user may write, such as /tmp, another user may plant
// one there to make the user's run overwrite a file of the user's own; the kernel does not
// follow such a link (fs.protected_symlinks), and neither does the run.
TEST(Faults, ALinkPlantedInASharedFolderIsRefused) {
  const UnprivilegedUser user;
  if (!user.Lack().empty()) GTEST_SKIP() << user.Lack();
  struct Case {
    const char* why;
    const Program& program;
    mode_t folder_mode;  // of the folder `shared`, which the superuser owns
    Owner link_owner;    // of the link `shared/link` to the user's file `mine/OUTPUT`
    bool through_own_link;  // the output is the user's own link to that link, not the link
    bool refused;
  };
  const Case cases[] = {
      {"another user's link in a sticky folder that anyone may write", kCorvane, 01777,
       Owner::kOther, false, true},
      {"the same link, reached through a link of the user's own", kDravelnet, 01777,
       Owner::kOther, true, true},
      {"the user's own link there", kCorvane, 01777, Owner::kUser, false, false},
      {"the folder owner's link there", kDravelnet, 01777, Owner::kSuperuser, false, false},
      {"another user's link in a folder that anyone may write, but not sticky", kCorvane, 0777,
       Owner::kOther, false, false},
      {"another user's link in a sticky folder that only its owner may write", kCorvane, 01755,
       Owner::kOther, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (!user.CanMake(c.link_owner) || !user.CanMake(Owner::kSuperuser)) {
      std::cout << "[   NOTE   ] not the superuser: '" << c.why << "' is left out\n";
      continue;
    }
    TempDir dir;
    user.Prepare(dir);
    fs::create_directory(dir.File("mine"));
    user.Give(dir.File("mine"), Owner::kUser);
    const std::string file = dir.File("mine/" + c.program.output);
    WriteFile(file, kOlderOutput);
    user.Give(file, Owner::kUser);
    fs::create_directory(dir.File("shared"));
    fs::create_symlink("../mine/" + c.program.output, dir.File("shared/link"));
    user.Give(dir.File("shared/link"), c.link_owner);
    std::string output = "shared/link";
    if (c.through_own_link) {
      output = "shared/" + c.program.output;
      fs::create_symlink("link", dir.File(output));
      user.Give(dir.File(output), Owner::kUser);
    }
    chmod(dir.File("shared").c_str(), c.folder_mode);
    const std::map<std::string, std::string> before = Tree(dir.path());

    const RunResult run = user.Run(c.program, dir, output);
    if (c.refused) {
      EXPECT_EQ(run.err, "ERROR: cannot write '" + output +
                             "': a symbolic link in a shared folder that another user owns\n");
      EXPECT_EQ(run.out, c.program.errors_box);
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(ReadFile(file), kOlderOutput);
    } else {
      EXPECT_EQ(run.err, c.program.log);
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_NE(ReadFile(file), kOlderOutput);
    }
    // The links stay, and nothing is left beside the file.
    EXPECT_EQ(Tree(dir.path()), before);
  }
}

}  // namespace
