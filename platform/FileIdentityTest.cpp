#include "FileIdentity.h"
#include "TemporaryFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Every name of one file is that file, an existing one or one still to be made; another file,
// or another name still to be made, is not; where neither the file nor its folder is there,
// nothing is known, and that is never the same as anything.
TEST(FileIdentityTest, EveryNameOfOneFileIsThatFile) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string dir = folder.path();
  fs::create_directory(dir + "/sub");
  std::ofstream(dir + "/board.net") << "(export)\n";
  std::ofstream(dir + "/other.net") << "(export)\n";
  fs::create_symlink(dir + "/board.net", dir + "/link.net");
  fs::create_hard_link(dir + "/board.net", dir + "/hard.net");
  fs::create_directory_symlink(dir + "/sub", dir + "/sublink");
  struct Case {
    std::string first;
    std::string second;
    bool same;
    const char* why;
  };
  const Case cases[] = {
      {dir + "/board.net", dir + "/board.net", true, "the same name"},
      {dir + "/board.net", dir + "/sub/../board.net", true, "through .."},
      {dir + "/board.net", dir + "/link.net", true, "a symbolic link"},
      {dir + "/board.net", dir + "/hard.net", true, "a hard link"},
      {dir + "/board.net", dir + "/other.net", false, "another file"},
      {dir + "/sub/new.wir", dir + "/sublink/new.wir", true, "a file to be made, two ways"},
      {dir + "/sub/new.wir", dir + "/sub/./new.wir", true, "a file to be made, through ."},
      {dir + "/sub/new.wir", dir + "/sub/newer.wir", false, "two files to be made"},
      {dir + "/sub", dir + "/sub/new.wir", false, "a folder and a file to be made in it"},
      {dir + "/none/new.wir", dir + "/none/new.wir", false, "nothing known"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.same, FileIdentity::Of(c.first) == FileIdentity::Of(c.second));
  }
  EXPECT_FALSE(FileIdentity::Of(dir + "/none/new.wir").known());
}

// Standard input that is a file is that file; a pipe is no file's.
TEST(FileIdentityTest, StandardInputIsAFileOnlyWhereItIsOne) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string design = folder.path() + "/board.net";
  std::ofstream(design) << "(export)\n";
  EXPECT_EXIT(
      {
        const int file = ::open(design.c_str(), O_RDONLY);
        if (file < 0 || ::dup2(file, 0) != 0) std::_Exit(2);
        if (!(FileIdentity::OfStandardStream(0) == FileIdentity::Of(design))) std::_Exit(3);
        int pipe[2];
        if (::pipe(pipe) != 0 || ::dup2(pipe[0], 0) != 0) std::_Exit(4);
        std::_Exit(FileIdentity::OfStandardStream(0).known() ? 5 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Standard input is known by any name that reaches it, also where it is a pipe, which has no
// identity for the four-files rule: a name of the pipe itself is standard input, another pipe
// and a file are not.
TEST(FileIdentityTest, NamesOfStandardInputWhateverItIs) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string design = folder.path() + "/board.net";
  std::ofstream(design) << "(export)\n";
  fs::create_symlink(design, folder.path() + "/link.net");
  EXPECT_EXIT(
      {
        const int file = ::open(design.c_str(), O_RDONLY);
        if (file < 0 || ::dup2(file, 0) != 0) std::_Exit(2);
        if (!NamesStandardInput(folder.path() + "/link.net")) std::_Exit(3);
        if (!NamesStandardInput("/dev/stdin")) std::_Exit(4);
        int input[2];
        int other[2];
        if (::pipe(input) != 0 || ::pipe(other) != 0 || ::dup2(input[0], 0) != 0) std::_Exit(5);
        if (!NamesStandardInput("/dev/stdin")) std::_Exit(6);
        if (!NamesStandardInput("/dev/fd/" + std::to_string(input[0]))) std::_Exit(7);
        if (NamesStandardInput("/dev/fd/" + std::to_string(other[0]))) std::_Exit(8);
        if (NamesStandardInput(design)) std::_Exit(9);
        if (NamesStandardInput(folder.path() + "/missing.net")) std::_Exit(10);
        ::close(0);
        std::_Exit(NamesStandardInput(design) ? 11 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A file this user may not write is told in the system's words; one it may write, and one
// that is not there, are not.
TEST(FileIdentityTest, TellsWhyAFileMayNotBeWritten) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string writable = folder.path() + "/writable.wir";
  const std::string read_only = folder.path() + "/read-only.wir";
  std::ofstream(writable) << "x";
  std::ofstream(read_only) << "x";
  ASSERT_EQ(0, ::chmod(read_only.c_str(), 0444));
  EXPECT_EQ("", WhyNotWritable(writable));
  EXPECT_EQ("", WhyNotWritable(folder.path() + "/missing.wir"));
  if (::geteuid() != 0) {
    EXPECT_EQ("Permission denied", WhyNotWritable(read_only));
    return;
  }
  // Root may write any file, its mode notwithstanding; another user may not, and the check is
  // the effective user's.
  EXPECT_EQ("", WhyNotWritable(read_only));
  ASSERT_EQ(0, ::chmod(folder.path().c_str(), 0755));
  EXPECT_EXIT(
      {
        if (::setegid(65534) != 0 || ::seteuid(65534) != 0) std::_Exit(2);
        std::_Exit(WhyNotWritable(read_only) == "Permission denied" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform
