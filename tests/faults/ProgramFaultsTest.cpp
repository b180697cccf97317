// The built programs, run from a terminal without a display (an empty environment), against
// designs that cannot be read and outputs that cannot be written. Every such run must end in
// one "ERROR: " line that says where and why, the errors box and status 1, and must leave an
// older output file as it was, with no temporary file beside it.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FaultRuns.h"
#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Exists;
using testing_support::kOnWindows;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;
using namespace fault_runs;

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
  if (kOnWindows) {
    GTEST_SKIP() << "Windows names hold no control characters and lose trailing blanks";
  }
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
       // Windows opens no folder as a file, and says why.
       std::string("ERROR: cannot read project list 'folder': ") +
           (kOnWindows ? "Is a directory" : "it is not a regular file"),
       {"out", "log.txt"}},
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
    // A symbolic link on Windows needs a privilege that users lack; a hard link is its way.
    if (kOnWindows) {
      fs::create_hard_link(testing_support::PathOf(dir.File("board.net")),
                           testing_support::PathOf(dir.File("link.net")));
    } else {
      fs::create_symlink("board.net", dir.File("link.net"));
    }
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

}  // namespace
