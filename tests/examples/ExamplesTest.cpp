// The outputs shipped in examples/ beside the example design are what a user gets from it: each
// program, run on examples/example.net with its default options, writes its shipped file byte
// for byte, CR LF line ends and trailing spaces included, and reports nothing but its progress.
// The section-5 manual pages quote those files in their EXAMPLES, and must quote them right.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

struct ExampleCase {
  const char* program;
  const char* shipped;  // the file in examples/
  const char* log;      // the whole session log of a run without warnings
};

TEST(Examples, EachProgramWritesItsShippedOutputOfTheExampleDesign) {
  const ExampleCase cases[] = {
      {CORVANE_PROGRAM, "example.wir", "Initializing\nDone\n"},
      {DRAVELNET_PROGRAM, "example.dnl", "Creating Netlist...\nDone\n"},
  };
  const std::string examples = EXAMPLES_DIR;
  for (const ExampleCase& c : cases) {
    SCOPED_TRACE(c.shipped);
    const std::string shipped = ReadFile(examples + "/" + c.shipped);
    // An empty or missing file would equal the output of a run that wrote nothing.
    ASSERT_FALSE(shipped.empty()) << "examples/" << c.shipped << " is missing or empty";

    TempDir dir;
    // No display in the environment: with --output the run asks nothing anyway, and the
    // environment cannot change what is written.
    const RunResult run =
        RunProgram(c.program, {"--output", "out", examples + "/example.net"}, "", dir.path(), {});
    ASSERT_TRUE(Exists(dir.File("out"))) << run.err;
    EXPECT_EQ(ReadFile(dir.File("out")), shipped);
    EXPECT_EQ(run.err, c.log);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_status, 0);
  }
}

// The lines of each example block (.EX to .EE) of a page's EXAMPLES section, as the reader
// sees them: the page's escapes for a minus, a backslash and an apostrophe undone. An escape or
// a request that a block should not hold leaves a line that no output has, so it fails below.
std::vector<std::vector<std::string>> ExampleBlocks(const std::string& page) {
  std::vector<std::vector<std::string>> blocks;
  std::istringstream lines(page);
  std::string line;
  bool in_examples = false;
  bool in_block = false;
  while (std::getline(lines, line)) {
    if (line.compare(0, 4, ".SH ") == 0) in_examples = line == ".SH EXAMPLES";
    if (!in_examples) continue;
    if (line == ".EX") {
      in_block = true;
      blocks.emplace_back();
    } else if (line == ".EE") {
      in_block = false;
    } else if (in_block) {
      std::string shown;
      for (size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "\\-") == 0) {
          shown += '-';
          ++i;
        } else if (line.compare(i, 2, "\\e") == 0) {
          shown += '\\';
          ++i;
        } else if (line.compare(i, 4, "\\(aq") == 0) {
          shown += '\'';
          i += 3;
        } else {
          shown += line[i];
        }
      }
      blocks.back().push_back(shown);
    }
  }
  return blocks;
}

TEST(Examples, ManualPagesQuoteTheShippedOutputsAsTheyAre) {
  const struct {
    const char* page;
    const char* shipped;
  } cases[] = {
      {"man5/corvane.5", "example.wir"},
      {"man5/dravelnet.5", "example.dnl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string page = ReadFile(std::string(MANUAL_PAGES_DIR) + "/" + c.page);
    const std::string shipped = ReadFile(std::string(EXAMPLES_DIR) + "/" + c.shipped);
    ASSERT_FALSE(shipped.empty());
    const std::vector<std::vector<std::string>> blocks = ExampleBlocks(page);
    ASSERT_FALSE(blocks.empty()) << "no example block under EXAMPLES";
    for (const std::vector<std::string>& block : blocks) {
      // A block quotes whole lines: it starts at the start of a line and ends with a line end.
      std::string quoted;
      for (const std::string& line : block) quoted += line + "\r\n";
      SCOPED_TRACE(quoted);
      const size_t at = ("\r\n" + shipped).find("\r\n" + quoted);
      EXPECT_NE(at, std::string::npos) << "not a run of lines of examples/" << c.shipped;
    }
  }
}

}  // namespace
