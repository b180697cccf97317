// The command-line text that the library is handed, with its quoting.
#include "CommandLineText.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
