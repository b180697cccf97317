// The words the programs print for a shell to read and the answers the terminal form takes as
// a shell would.
#include "ShellText.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ShellText, ShellWordQuotesWhatAShellWouldRead) {
  struct Case {
    std::string word;
    std::string expected;
    const char* why;
  };
  // A single quote cannot stand inside single quotes, so each one becomes four characters: close,
  // backslash, quote, reopen. The word ' alone therefore gives six: the opening quote, those four
  // and the closing quote. The empty word needs its quotes too, or the shell would see no argument
  // at all.
  const Case cases[] = {
      {"/usr/bin/corvane", "/usr/bin/corvane", "a plain path stays bare"},
      {"/opt/a-b_c/v1.2+x/p:q,r@s", "/opt/a-b_c/v1.2+x/p:q,r@s", "harmless punctuation"},
      {"/home/me/my tools/corvane", "'/home/me/my tools/corvane'", "a space"},
      {"/home/o'neil/corvane", "'/home/o'\\''neil/corvane'", "a quote ends and restarts"},
      {"/x/$HOME/corvane", "'/x/$HOME/corvane'", "a dollar is not expanded"},
      {"/x/`id`/a\"b\\c", "'/x/`id`/a\"b\\c'", "backquote, double quote, backslash"},
      {"/x/*?[a]/{b,c}", "'/x/*?[a]/{b,c}'", "patterns and braces"},
      {"~/bin/corvane", "'~/bin/corvane'", "a tilde is not the home folder"},
      {"/x/a;b&c|d<e>f(g)!h#i", "'/x/a;b&c|d<e>f(g)!h#i'", "operators, history, comment"},
      {"/x/tab\there", "'/x/tab\there'", "a tab"},
      {"/x/new\nline", "'/x/new\nline'", "a line break stays inside the quotes"},
      {"/x/\xd0\xba\xd0\xb8", "'/x/\xd0\xba\xd0\xb8'", "bytes beyond ASCII are quoted"},
      {"'", "''\\'''", "a quote alone"},
      {"", "''", "an empty word is still a word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ShellWord(c.word), c.expected);
  }
}

TEST(ShellText, TrimAnswerDropsTheBlanksAroundIt) {
  struct Case {
    std::string answer;
    std::string expected;
  };
  // For "\t my board.wir\r" the first character kept is at index 2 and the last at 13, so 12
  // characters remain, the inner space among them. An answer of blanks only has no first character
  // to keep and gives an empty string.
  const Case cases[] = {
      {"out.wir", "out.wir"},
      {"  out.wir", "out.wir"},
      {"out.wir \t ", "out.wir"},
      {"\t my board.wir\r", "my board.wir"},  // the blanks inside stay
      {" y ", "y"},
      {"   ", ""},
      {"\t\r", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The quotes make leading and trailing blanks visible in a failure message.
    SCOPED_TRACE("'" + c.answer + "'");
    EXPECT_EQ(TrimAnswer(c.answer), c.expected);
  }
}

TEST(ShellText, ExpandHomeFolderAsAShellDoes) {
  struct Case {
    std::string name;
    std::string home;
    std::string expected;
    const char* why;
  };
  // The home loses one trailing slash and the name keeps its own: "/home/me/" and "~/a/b.wir" join
  // as "/home/me" and "/a/b.wir". A home of "/" shrinks to nothing, which leaves "/out.wir". A
  // lone "~" is shorter than the prefix "~/" and so does not match it.
  const Case cases[] = {
      {"~/out.wir", "/home/me", "/home/me/out.wir", "the home folder"},
      {"~/a/b.wir", "/home/me/", "/home/me/a/b.wir", "a home with its slash"},
      {"~/out.wir", "/", "/out.wir", "root's home of /"},
      {"~/", "/home/me", "/home/me/", "the folder itself"},
      {"~out.wir", "/home/me", "~out.wir", "no slash: a name of its own"},
      {"~", "/home/me", "~", "a tilde alone is a file named so"},
      {"a/~/b.wir", "/home/me", "a/~/b.wir", "only at the start"},
      {"./~/b.wir", "/home/me", "./~/b.wir", "written so to mean a folder named ~"},
      {"~/out.wir", "", "~/out.wir", "no home to be had"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ExpandHomeFolder(c.name, c.home), c.expected);
  }
}

}  // namespace
