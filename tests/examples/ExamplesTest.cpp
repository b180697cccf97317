// The outputs shipped in examples/ beside the example design are what a user gets from it: each
// program, run on examples/example.net with its default options, writes its shipped file byte
// for byte, CR LF line ends and trailing spaces included, and reports nothing but its progress.

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
