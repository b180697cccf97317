#include "CommandLine.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

// The whole reading of a command line in one text, so a failure shows every field at once.
std::string Describe(const CommandLine& line) {
  std::string text = "design=[" + line.design + "]";
  if (line.log_file) text += " log=[" + *line.log_file + "]";
  if (line.project_file) text += " project=[" + *line.project_file + "]";
  if (!line.ok()) text += " error=" + line.error;
  return text;
}

TEST(CommandLineTest, SplitsAndReadsArguments) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"board.net", "design=[board.net]"},
      {"  \t board.net \t ", "design=[board.net]"},
      {"--log run.log --project p.lst board.net",
       "design=[board.net] log=[run.log] project=[p.lst]"},
      {"board.net --log run.log", "design=[board.net] log=[run.log]"},
      // Quotes group spaces; \" and \\ are the only escapes inside them.
      {R"("my board.net")", "design=[my board.net]"},
      {R"("a \"q\" b\\c")", R"(design=[a "q" b\c])"},
      {R"("a\nb")", R"(design=[a\nb])"},
      {R"(ab"c d"ef)", "design=[abc def]"},
      // Only spaces and tabs separate: the programs quote for nothing else.
      {"line\nbreak.net", "design=[line\nbreak.net]"},
      // Outside quotes a backslash is an ordinary character, as in Windows paths.
      {R"(E:\kicad\x.net)", R"(design=[E:\kicad\x.net])"},
      {R"(--log "" b.net)", "design=[b.net] log=[]"},
      {R"(-- --log)", "design=[--log]"},
      {"-", "design=[-]"},
      // Malformed: each keeps what was read before the fault.
      {"", "design=[] error=no design file named"},
      {"   ", "design=[] error=no design file named"},
      {"--project p.lst", "design=[] project=[p.lst] error=no design file named"},
      {"--project p.lst --verbose b.net",
       "design=[] project=[p.lst] error=unknown option '--verbose'"},
      {"--log", "design=[] error=option '--log' needs a file name"},
      {"b.net --project", "design=[b.net] error=option '--project' needs a file name"},
      {"a.net b.net", "design=[a.net] error=more than one design file: 'a.net' and 'b.net'"},
      {R"(--project p.lst "open)",
       "design=[] project=[p.lst] error=unterminated quote at column 17 of the command line"},
      {R"(--log "x)", "design=[] error=unterminated quote at column 7 of the command line"},
      {R"("a\")", R"(design=[] error=unterminated quote at column 1 of the command line)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, Describe(ParseCommandLine(c.text)));
  }
}

TEST(CommandLineTest, EmptyQuotedArgumentsSurviveSplitting) {
  std::string error;
  const std::vector<std::string> arguments = SplitCommandLine(R"("" x "" "\\")", error);
  EXPECT_EQ("", error);
  EXPECT_EQ((std::vector<std::string>{"", "x", "", "\\"}), arguments);
}

}  // namespace
}  // namespace quorbel
