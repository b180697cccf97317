#include "SessionLog.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh folder with a file that stands for standard error.
class SessionLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorbel-log-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder_ = pattern;
    console_ = open(Path("console").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(console_, 0);
  }
  void TearDown() override {
    close(console_);
    fs::remove_all(folder_);
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string Console() const { return ReadFile(Path("console")); }

  std::string folder_;
  int console_ = -1;
};

// Lines wait in the block until a flush point and then go out whole and in order: an ERROR
// line takes the lines before it out with it, and a flush leaves a line that has not ended.
TEST_F(SessionLogTest, LinesWaitForAFlushPointAndGoOutInOrder) {
  SessionLog log(console_);
  std::string error;
  struct Step {
    const char* why;
    std::function<void()> act;
    std::string console;  // standard error after the step
    std::string file;     // the log file after it
  };
  const Step steps[] = {
      {"a line waits", [&] { log.Line("Initializing"); }, "", ""},
      {"the lines before the log file opened reach standard error only",
       [&] { ASSERT_TRUE(log.OpenFile(Path("run.log"), error)); }, "Initializing\n", ""},
      {"a warning waits",
       [&] {
         log.Write("WARNING: ");
         log.Write("first");
         log.EndLine();
       },
       "Initializing\n", ""},
      {"a line not ended waits", [&] { log.Write("written in"); }, "Initializing\n", ""},
      {"a flush puts out the whole lines and keeps the line not ended", [&] { log.Flush(); },
       "Initializing\nWARNING: first\n", "WARNING: first\n"},
      {"the line ends and waits",
       [&] {
         log.Write(" pieces");
         log.EndLine();
       },
       "Initializing\nWARNING: first\n", "WARNING: first\n"},
      {"an error line goes out at once, with the lines before it",
       [&] { log.Line("ERROR: it broke"); },
       "Initializing\nWARNING: first\nwritten in pieces\nERROR: it broke\n",
       "WARNING: first\nwritten in pieces\nERROR: it broke\n"},
      {"a line that only starts like an error waits", [&] { log.Line("ERRORS: none"); },
       "Initializing\nWARNING: first\nwritten in pieces\nERROR: it broke\n",
       "WARNING: first\nwritten in pieces\nERROR: it broke\n"},
      {"closing puts out everything and ends the line",
       [&] {
         log.Write("never ended");
         log.Close();
       },
       "Initializing\nWARNING: first\nwritten in pieces\nERROR: it broke\nERRORS: none\nnever "
       "ended\n",
       "WARNING: first\nwritten in pieces\nERROR: it broke\nERRORS: none\nnever ended\n"},
      {"after the close standard error stays, the file does not",
       [&] { log.Line("ERROR: late"); },
       "Initializing\nWARNING: first\nwritten in pieces\nERROR: it broke\nERRORS: none\nnever "
       "ended\nERROR: late\n",
       "WARNING: first\nwritten in pieces\nERROR: it broke\nERRORS: none\nnever ended\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    step.act();
    EXPECT_EQ(step.console, Console());
    EXPECT_EQ(step.file, ReadFile(Path("run.log")));
  }
}

// An empty text, such as the symbol of a part that has no value (a view of no data), adds
// nothing wherever it falls in a line: the line, its severity and the kept lines are as
// without it.
TEST_F(SessionLogTest, AnEmptyTextAddsNothingToALine) {
  struct Case {
    const char* why;
    std::vector<std::string_view> pieces;  // written in turn, then the line ends
    std::string line;                      // what goes out
    char worst;
  };
  const std::string_view none;
  const Case cases[] = {
      {"a line of nothing but empty texts", {none, none}, "\n", 0},
      {"at the line's start", {none, "ERROR: broken"}, "ERROR: broken\n", 'E'},
      {"inside the lead", {"WARN", none, "ING: ", none, "odd"}, "WARNING: odd\n", 'W'},
      {"after the lead", {"WARNING: x", none}, "WARNING: x\n", 'W'},
      {"an empty text that is not a null one", {"", "ERROR", "", ": y"}, "ERROR: y\n", 'E'},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = Path("case-" + std::to_string(++number));
    const int console = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(console, 0);
    {
      SessionLog log(console);
      for (const std::string_view piece : c.pieces) log.Write(piece);
      log.EndLine();
      EXPECT_EQ(c.worst, log.worst());
      EXPECT_EQ(c.line, log.KeptText());
    }
    close(console);
    EXPECT_EQ(c.line, ReadFile(path));
  }
}

// However the lines come, standard error only ever holds whole lines once a line has ended,
// in the order they were written: short ones by the thousand, lines longer than a block
// written in pieces, and a line that fills a block to its last byte.
TEST_F(SessionLogTest, StandardErrorHoldsWholeLinesInTheirOrder) {
  SessionLog log(console_);
  const int reader = open(Path("console").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string expected;
  const auto line = [&](const std::string& text, size_t piece) {
    for (size_t at = 0; at < text.size(); at += piece) {
      log.Write(std::string_view(text).substr(at, piece));
    }
    log.EndLine();
    expected += text + "\n";
    struct stat info {};
    ASSERT_EQ(0, fstat(console_, &info));
    if (info.st_size > 0) {
      char last = 0;
      ASSERT_EQ(1, pread(reader, &last, 1, info.st_size - 1));
      EXPECT_EQ('\n', last) << "after " << expected.size() << " bytes";
    }
  };
  for (int k = 0; k < 3000; ++k) line("WARNING: line " + std::string(k % 97, 'x'), 7);
  line(std::string(3 * SessionLog::kBlockSize + 5, 'L'), 1000);
  for (int k = 0; k < 500; ++k) line("after the long line " + std::to_string(k), 64);
  line(std::string(SessionLog::kBlockSize - 1, 'F'), SessionLog::kBlockSize);  // with its LF
  line(std::string(SessionLog::kBlockSize + 1, 'G'), SessionLog::kBlockSize + 1);
  line("last", 4);
  log.Close();
  close(reader);
  EXPECT_EQ(expected.size(), Console().size());
  EXPECT_TRUE(expected == Console());  // too long for a readable difference
}

// A fatal signal, a crash or a kill, puts out the lines that wait, once each, to standard
// error and the log file; the line not ended stays out, as it would have without the blocks,
// and the signal ends the process as it would have.
TEST_F(SessionLogTest, AFatalSignalPutsOutTheLinesThatWait) {
  struct Case {
    const char* why;
    int signal_number;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"a crash", SIGABRT, [] { abort(); }},
      {"a kill", SIGTERM, [] { raise(SIGTERM); }},
      {"a kill that another thread takes",
       SIGINT,
       [] {
         std::thread([] { kill(getpid(), SIGINT); }).join();
         for (;;) pause();
       }},
  };
  std::string left_out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A shell that starts the tests in the background has them ignore SIGINT, which the log
    // rightly leaves alone: such a signal ends nothing, so its row has nothing to try.
    struct sigaction now {};
    if (sigaction(c.signal_number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) {
      left_out += std::string(left_out.empty() ? "" : ", ") + c.why;
      continue;
    }
    const std::string file = Path(std::string("run-") + std::to_string(c.signal_number) + ".log");
    const auto run = [&] {
      SessionLog log(STDERR_FILENO);
      std::string error;
      if (!log.OpenFile(file, error)) _exit(3);
      log.Line("out before");
      log.Flush();
      log.Line("WARNING: waits");
      log.Line("waits too");
      log.Write("never ended");
      c.end();
    };
    EXPECT_EXIT(run(), ::testing::KilledBySignal(c.signal_number),
                "^out before\nWARNING: waits\nwaits too\n$");
    EXPECT_EQ("out before\nWARNING: waits\nwaits too\n", ReadFile(file));
  }
  if (!left_out.empty()) GTEST_SKIP() << "ignored since the tests started: " << left_out;
}

}  // namespace
}  // namespace quorbel
