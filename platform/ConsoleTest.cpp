// Whether a standard stream is a terminal, with the stream swapped for each kind of file it may
// be: only a terminal is, not the null device, which is a character device too.
#include "Console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using platform::IsTerminal;
using platform::StandardStream;

// A file of one kind, open on `fd`; -1 where the system would not make one.
struct Opened {
  const char* kind;
  int fd;
  bool terminal;
};

TEST(Console, OnlyATerminalIsOne) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "platform-console-XXXXXX").string();
  const std::string folder = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
  ASSERT_FALSE(folder.empty());
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  const bool have_terminal =
      terminal >= 0 && ::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0;
  const int terminal_side =
      have_terminal ? ::open(::ptsname(terminal), O_RDWR | O_NOCTTY) : -1;
  const Opened files[] = {
      {"a regular file", ::open((folder + "/file").c_str(), O_RDWR | O_CREAT, 0600), false},
      {"a pipe", pipe_ends[0], false},
      {"the null device", ::open("/dev/null", O_RDWR), false},
      {"a terminal", terminal_side, true},
      {"no stream at all", -1, false},
  };
  for (const StandardStream stream : {StandardStream::kInput, StandardStream::kError}) {
    const int fd = stream == StandardStream::kInput ? 0 : 2;
    for (const Opened& file : files) {
      if (file.terminal && file.fd < 0) continue;  // the system has no terminals to give
      SCOPED_TRACE(std::string(file.kind) +
                   (fd == 0 ? " as standard input" : " as standard error"));
      // Nothing is said while the stream is swapped: standard error may be the one.
      const int saved = ::dup(fd);
      ASSERT_GE(saved, 0);
      if (file.fd >= 0) {
        ::dup2(file.fd, fd);
      } else {
        ::close(fd);
      }
      const bool answer = IsTerminal(stream);
      ::dup2(saved, fd);
      ::close(saved);
      EXPECT_EQ(answer, file.terminal);
    }
  }
  for (const Opened& file : files) {
    if (file.fd >= 0) ::close(file.fd);
  }
  ::close(pipe_ends[1]);
  if (terminal >= 0) ::close(terminal);
  std::filesystem::remove_all(folder);
  if (!have_terminal) GTEST_SKIP() << "no pseudo-terminal to be had: the terminal case is untried";
}

// Reads the lines of `path` as standard input and ends the process: 0 where each was the one
// expected and the end of input came after them.
[[noreturn]] void ReadAnswersFrom(const std::string& path) {
  const int file = ::open(path.c_str(), O_RDONLY);
  if (file < 0 || ::dup2(file, 0) != 0) std::_Exit(2);
  const char* const expected[] = {" board.wir ", "", "y\r", "\xe5\x9b\x9e\xe8\xb7\xaf.wir"};
  std::string line = "left over";
  for (const char* want : expected) {
    if (!platform::ReadLine(line) || line != want) std::_Exit(3);
  }
  if (platform::ReadLine(line) || !line.empty()) std::_Exit(4);
  std::_Exit(platform::ReadLine(line) ? 5 : 0);
}

// Lines as they were given: blanks and a CR kept for the caller to judge, an empty line is a
// line, and a last line without its line end is one too; then the end of input.
TEST(Console, ReadsStandardInputALineAtATime) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "platform-console-XXXXXX").string();
  const std::string folder = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
  ASSERT_FALSE(folder.empty());
  const std::string answers = folder + "/answers";
  {
    std::FILE* file = std::fopen(answers.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(" board.wir \n\ny\r\n\xe5\x9b\x9e\xe8\xb7\xaf.wir", file);
    std::fclose(file);
  }
  EXPECT_EXIT(ReadAnswersFrom(answers), ::testing::ExitedWithCode(0), "");
  std::filesystem::remove_all(folder);
}

}  // namespace
