// The words the programs print for a POSIX shell, read back by the shell itself.
#include <string>

#include <gtest/gtest.h>

#include "RunProgram.h"
#include "ShellText.h"

namespace {

// Each quoted word, read back by a real shell, is the word again.
TEST(ShellText, AShellReadsTheQuotedWordBackWhole) {
  const std::string words[] = {
      "/home/me/my tools/corvane", "/home/o'neil/corvane", "/x/$HOME/`id`/$(id)",
      "/x/a\"b\\c*?[a]{b,c}~", "/x/a;b&c|d<e>f(g)!h#i\ttab", "''''", "/x/new\nline", "",
  };
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    const testing_support::RunResult run = testing_support::RunProgram(
        "/bin/sh", {"-c", "printf '%s|' " + ShellWord(word) + " " + ShellWord(word)}, "");
    EXPECT_EQ(run.out, word + "|" + word + "|");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
  }
}

}  // namespace
