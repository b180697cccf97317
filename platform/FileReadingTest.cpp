#include "FileReading.h"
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

bool ClosedOnExec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// Reads at offsets leave the position where the reads in order left it, so that several
// threads may read one file and the plain reading can still go on after them; the end reads
// as 0 either way.
TEST(FileReadingTest, ReadsInOrderAndAtOffsets) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.path() + "/board.net";
  std::ofstream(path, std::ios::binary) << "(export\r\n (version \"E\"))\r\n";
  const int fd = OpenToRead(path);
  ASSERT_GE(fd, 0) << LastFailure();
  EXPECT_TRUE(ClosedOnExec(fd));
  char block[64];
  ASSERT_EQ(3, ReadSome(fd, block, 3));
  EXPECT_EQ("(ex", std::string(block, 3));
  ASSERT_EQ(9, ReadAt(fd, 11, block, 9));
  EXPECT_EQ("version \"", std::string(block, 9));
  EXPECT_EQ(0, ReadAt(fd, 26, block, sizeof block));
  EXPECT_EQ(0, ReadAt(fd, 1000, block, sizeof block));
  ASSERT_EQ(23, ReadSome(fd, block, sizeof block));
  EXPECT_EQ("port\r\n (version \"E\"))\r\n", std::string(block, 23));
  EXPECT_EQ(0, ReadSome(fd, block, sizeof block));
  CloseFile(fd);
}

// Only a regular file that nobody read from yet is read at offsets: not one read from before,
// a pipe or a folder.
TEST(FileReadingTest, TellsARegularFileAtItsStart) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.path() + "/board.net";
  const std::string empty = folder.path() + "/empty.net";
  std::ofstream(path, std::ios::binary) << "(export)\n";
  std::ofstream(empty, std::ios::binary).flush();
  struct Case {
    int fd;
    int skip;
    bool regular;
    int64_t size;
    const char* why;
  };
  int pipe[2];
  ASSERT_EQ(0, ::pipe(pipe));
  ASSERT_EQ(9, ::write(pipe[1], "(export)\n", 9));
  const Case cases[] = {
      {OpenToRead(path), 0, true, 9, "a file at its start"},
      {OpenToRead(empty), 0, true, 0, "an empty file"},
      {OpenToRead(path), 1, false, 0, "a file read from before"},
      {pipe[0], 0, false, 0, "a pipe"},
      {OpenToRead(folder.path()), 0, false, 0, "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_GE(c.fd, 0) << LastFailure();
    char byte;
    if (c.skip > 0) {
      ASSERT_EQ(1, ReadSome(c.fd, &byte, 1));
    }
    int64_t size = -1;
    EXPECT_EQ(c.regular, IsRegularFileAtStart(c.fd, size));
    if (c.regular) {
      EXPECT_EQ(c.size, size);
    }
    CloseFile(c.fd);
  }
  ::close(pipe[1]);
}

// A file that cannot be opened is told in the system's words; standard input read through a
// descriptor of its own stays open when that one is closed.
TEST(FileReadingTest, OpensByNameOrStandardInput) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  EXPECT_EQ(-1, OpenToRead(folder.path() + "/missing.net"));
  EXPECT_EQ("No such file or directory", LastFailure());
  const int input = DuplicateStandardInput();
  ASSERT_GE(input, 0) << LastFailure();
  EXPECT_NE(0, input);
  EXPECT_TRUE(ClosedOnExec(input));
  CloseFile(input);
  EXPECT_NE(-1, ::fcntl(0, F_GETFD));
}

// What a name leads to, links followed, and what standard input is, each kind as the check
// before a read tells it; a name that leads nowhere and a closed standard input are failures
// in the system's words.
TEST(FileReadingTest, TellsWhatKindOfFileANameOrStandardInputIs) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string file = folder.path() + "/board.net";
  std::ofstream(file) << "(export)\n";
  ASSERT_EQ(0, ::mkfifo((folder.path() + "/fifo").c_str(), 0600));
  fs::create_directory_symlink(folder.path(), folder.path() + "/folder-link");
  fs::create_symlink(folder.path() + "/missing", folder.path() + "/dangling");
  struct Case {
    const char* why;
    std::string path;
    bool known;
    FileKind kind;
    const char* failure;
  };
  const Case cases[] = {
      {"a regular file", file, true, FileKind::kRegular, ""},
      {"a folder", folder.path(), true, FileKind::kDirectory, ""},
      {"a link to a folder", folder.path() + "/folder-link", true, FileKind::kDirectory, ""},
      {"a FIFO, not opened", folder.path() + "/fifo", true, FileKind::kPipe, ""},
      {"a device", "/dev/null", true, FileKind::kOther, ""},
      {"nothing", folder.path() + "/missing", false, FileKind::kOther,
       "No such file or directory"},
      {"a link that leads nowhere", folder.path() + "/dangling", false, FileKind::kOther,
       "No such file or directory"},
      {"under a file", file + "/x", false, FileKind::kOther, "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FileKind kind = FileKind::kOther;
    ASSERT_EQ(c.known, KindOf(c.path, kind));
    if (c.known) {
      EXPECT_EQ(c.kind, kind);
    } else {
      EXPECT_EQ(c.failure, LastFailure());
    }
  }
  EXPECT_EXIT(
      {
        FileKind kind = FileKind::kOther;
        const int regular = ::open(file.c_str(), O_RDONLY);
        if (regular < 0 || ::dup2(regular, 0) != 0) std::_Exit(2);
        if (!KindOfStandardInput(kind) || kind != FileKind::kRegular) std::_Exit(3);
        int pipe[2];
        if (::pipe(pipe) != 0 || ::dup2(pipe[0], 0) != 0) std::_Exit(4);
        if (!KindOfStandardInput(kind) || kind != FileKind::kPipe) std::_Exit(5);
        const int opened_folder = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
        if (opened_folder < 0 || ::dup2(opened_folder, 0) != 0) std::_Exit(6);
        if (!KindOfStandardInput(kind) || kind != FileKind::kDirectory) std::_Exit(7);
        ::close(0);
        if (KindOfStandardInput(kind) || LastFailure() != "Bad file descriptor") std::_Exit(8);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform
