// The parts of the frame that need no library: the command-line text and the severity status.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Declarations.h"

// Nothing here opens a session, so no hook ever runs.
const FormatHooks kFormatHooks = {};

namespace {

TEST(CommandLineText, JoinsArgumentsAndQuotesThoseThatNeedIt) {
  struct Case {
    std::vector<std::string> args;  // after the program's name
    std::string expected;
  };
  const Case cases[] = {
      {{}, ""},
      {{"board.net"}, "board.net"},
      {{"--log", "run.log", "--project", "p.lst", "board.net"},
       "--log run.log --project p.lst board.net"},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a \"\" b"},
      {{"my board.net"}, "\"my board.net\""},
      {{"tab\there"}, "\"tab\there\""},
      {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"C:\\kicad\\x.net"}, "\"C:\\\\kicad\\\\x.net\""},
      {{"\""}, "\"\\\"\""},
      {{"\\"}, "\"\\\\\""},
      // Only space, tab, quote and backslash need quotes; other bytes pass as they are.
      {{"caf\xc3\xa9.net", "a'b", "x\ny"}, "caf\xc3\xa9.net a'b x\ny"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> owned{"corvane"};
    owned.insert(owned.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& arg : owned) argv.push_back(arg.data());
    argv.push_back(nullptr);
    SetCommandLine(static_cast<int>(owned.size()), argv.data());
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(CommandLineText(), c.expected);
  }
}

// The status lives as long as the process and only rises, so the cases are one sequence.
TEST(ReportSeverity, RaisesTheStatusOnlyForCode99AndExactLevels) {
  struct Step {
    int16_t code;
    const char* level;
    std::string status_after;
  };
  const Step steps[] = {
      {98, "E", ""},  {0, "W", ""},  {99, "w", ""}, {99, "", ""},  {99, "WE", ""},
      {99, "W", "W"}, {98, "E", "W"}, {99, "e", "W"}, {99, "W", "W"}, {99, "E", "E"},
      {99, "W", "E"}, {99, "", "E"},
  };
  EXPECT_EQ(SeverityStatus(), "");
  EXPECT_EQ(ExitStatus(), 0);
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << index++ << ": " << step.code << " \""
                                      << step.level << "\"");
    ReportSeverity(step.code, step.level);
    EXPECT_EQ(SeverityStatus(), step.status_after);
    EXPECT_EQ(ExitStatus(), step.status_after == "E" ? 1 : 0);
  }
}

}  // namespace
