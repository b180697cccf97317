#include "SessionLog.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "FileAppend.h"
#include "FileReading.h"
#include "TestSystem.h"

namespace quorbel {
namespace {

using test_system::ReadFile;

// A fresh folder with a file that stands for standard error.
class SessionLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    console_ = platform::OpenToAppend(Path("console"));
    ASSERT_GE(console_, 0);
  }
  void TearDown() override { test_system::CloseDescriptor(console_); }
  std::string Path(const std::string& name) const { return folder_.File(name); }
  std::string Console() const { return ReadFile(Path("console")); }

  const test_system::TestFolder folder_{"quorbel-log"};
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
    const int console = test_system::OpenToWrite(path);
    ASSERT_GE(console, 0);
    {
      SessionLog log(console);
      for (const std::string_view piece : c.pieces) log.Write(piece);
      log.EndLine();
      EXPECT_EQ(c.worst, log.worst());
      EXPECT_EQ(c.line, log.KeptText());
    }
    test_system::CloseDescriptor(console);
    EXPECT_EQ(c.line, ReadFile(path));
  }
}

// However the lines come, standard error only ever holds whole lines once a line has ended,
// in the order they were written: short ones by the thousand, lines longer than a block
// written in pieces, and a line that fills a block to its last byte.
TEST_F(SessionLogTest, StandardErrorHoldsWholeLinesInTheirOrder) {
  SessionLog log(console_);
  const int reader = platform::OpenToRead(Path("console"));
  ASSERT_GE(reader, 0);
  std::string expected;
  const auto line = [&](const std::string& text, size_t piece) {
    for (size_t at = 0; at < text.size(); at += piece) {
      log.Write(std::string_view(text).substr(at, piece));
    }
    log.EndLine();
    expected += text + "\n";
    const auto size = static_cast<int64_t>(std::filesystem::file_size(Path("console")));
    if (size > 0) {
      char last = 0;
      ASSERT_EQ(1, platform::ReadAt(reader, size - 1, &last, 1));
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
  platform::CloseFile(reader);
  EXPECT_EQ(expected.size(), Console().size());
  EXPECT_TRUE(expected == Console());  // too long for a readable difference
}

// A crash puts out the lines that wait, once each, to standard error and the log file; the line
// not ended stays out, and the process ends as abort() ends it. Standard error is matched from
// its start only: the Windows C runtime adds its own words after the log's.
TEST(SessionLogCrashTest, AnAbortPutsOutTheLinesThatWait) {
  // On Windows the death test's process is this program started again, which runs this body
  // from its start: it takes the folder the first one made, named in the environment, rather
  // than make one of its own that its abort would leave behind.
  const char* const kHandedOver = "QUORBEL_TEST_CRASH_FOLDER";
  std::unique_ptr<test_system::TestFolder> own;
  std::string folder;
  if (const char* handed = std::getenv(kHandedOver); handed != nullptr && *handed != '\0') {
    folder = handed;
  } else {
    own = std::make_unique<test_system::TestFolder>("quorbel-log-crash");
    folder = own->path();
    ASSERT_FALSE(folder.empty());
    test_system::SetVariable(kHandedOver, folder);
  }
  const std::string file = folder + "/aborted.log";
  const auto run = [&] {
    SessionLog log(2);
    std::string error;
    if (!log.OpenFile(file, error)) std::_Exit(4);
    log.Line("out before");
    log.Flush();
    log.Line("WARNING: waits");
    log.Line("waits too");
    log.Write("never ended");
    std::abort();
  };
  EXPECT_EXIT(run(), test_system::EndedByAbort, "^out before\nWARNING: waits\nwaits too\n");
  test_system::UnsetVariable(kHandedOver);
  EXPECT_EQ("out before\nWARNING: waits\nwaits too\n", ReadFile(file));
}

}  // namespace
}  // namespace quorbel
