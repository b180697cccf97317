// The check of the design file against what only POSIX systems have: modes, fifos, symbolic
// links, device nodes, terminals and the names /dev/stdin and /proc/self/fd give standard input.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "OwnDevices.h"
#include "ProgramOptions.h"
#include "RunProgram.h"

namespace {

TEST(CheckDesignFile, AcceptsOnlyARegularFileThatOpensOrAPipe) {
  testing_support::TempDir dir;
  const std::string d = dir.path() + "/";
  testing_support::WriteFile(d + "board.net", "(export)\n");
  testing_support::WriteFile(d + "locked.net", "(export)\n");
  chmod((d + "locked.net").c_str(), 0);
  ASSERT_EQ(mkfifo((d + "pipe.net").c_str(), 0600), 0);
  ASSERT_EQ(symlink("board.net", (d + "link.net").c_str()), 0);
  const testing_support::OwnDevices devices;
  struct Case {
    std::string design;
    std::string expected;
  };
  const Case cases[] = {
      {d + "board.net", ""},
      {d + "link.net", ""},
      {d + "missing.net", d + "missing.net: cannot read: No such file or directory"},
      {d + "board.net/x.net", d + "board.net/x.net: cannot read: Not a directory"},
      {dir.path(), dir.path() + ": cannot read: Is a directory"},
      // A pipe is the library's to read once: opening it here would wait for a writer.
      {d + "pipe.net", ""},
      {devices.Null(), devices.Null() + ": cannot read: it is not a regular file or a pipe"},
      {d + "locked.net", geteuid() == 0 ? "" : d + "locked.net: cannot read: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.design);
    if (c.design == devices.Null() && !devices.lack().empty()) continue;
    EXPECT_EQ(CheckDesignFile(c.design), c.expected);
  }
  if (!devices.lack().empty()) GTEST_SKIP() << "the device's row was left out: " << devices.lack();
}

// Standard input as the test makes it for a while: descriptor 0 is `fd`, or closed for -1.
class StandardInputAs {
 public:
  explicit StandardInputAs(int fd) : saved_(fcntl(0, F_DUPFD_CLOEXEC, 0)) {
    if (fd >= 0) {
      dup2(fd, 0);
    } else {
      close(0);
    }
  }
  ~StandardInputAs() {
    if (saved_ >= 0) {
      dup2(saved_, 0);
      close(saved_);
    } else {
      close(0);
    }
  }
  StandardInputAs(const StandardInputAs&) = delete;
  StandardInputAs& operator=(const StandardInputAs&) = delete;

 private:
  int saved_;
};

// "-" is standard input, which is refused only where it cannot be read or is a terminal that
// a netlist would have to be typed into.
TEST(CheckDesignFile, TakesStandardInputUnlessItIsATerminal) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir.File("board.net"), "(export)\n");
  const int file = open(dir.File("board.net").c_str(), O_RDONLY | O_CLOEXEC);
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  struct Case {
    const char* why;
    int fd;
    std::string expected;
  };
  const Case cases[] = {
      {"a file", file, ""},
      {"a pipe", pipe_ends[0], ""},
      {"closed", -1, "(standard input): cannot read: Bad file descriptor"},
      {"a terminal", terminal,
       "(standard input): cannot read: it is a terminal; give the netlist through a pipe or a "
       "'<'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.fd == terminal && terminal < 0) continue;  // no pseudo-terminals here
    const StandardInputAs input(c.fd);
    EXPECT_EQ(CheckDesignFile("-"), c.expected);
  }
  for (const int fd : {file, pipe_ends[0], pipe_ends[1], terminal}) {
    if (fd >= 0) close(fd);
  }
}

// What would read standard input, and would take the terminal form's answers with it.
TEST(DesignIsStandardInput, KnowsStandardInputByAnyName) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir.File("board.net"), "(export)\n");
  testing_support::WriteFile(dir.File("other.net"), "(export)\n");
  ASSERT_EQ(symlink("board.net", dir.File("link.net").c_str()), 0);
  const int file = open(dir.File("board.net").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  {
    const StandardInputAs input(file);
    EXPECT_TRUE(DesignIsStandardInput("-"));
    EXPECT_TRUE(DesignIsStandardInput("/dev/stdin"));
    EXPECT_TRUE(DesignIsStandardInput("/proc/self/fd/0"));
    EXPECT_TRUE(DesignIsStandardInput(dir.File("board.net")));
    EXPECT_TRUE(DesignIsStandardInput(dir.File("link.net")));
    EXPECT_FALSE(DesignIsStandardInput(dir.File("other.net")));
    EXPECT_FALSE(DesignIsStandardInput(dir.File("missing.net")));
    EXPECT_FALSE(DesignIsStandardInput("./-"));  // a file so called
  }
  {
    const StandardInputAs input(-1);
    EXPECT_TRUE(DesignIsStandardInput("-"));
    EXPECT_FALSE(DesignIsStandardInput(dir.File("board.net")));
  }
  close(file);
}

}  // namespace
