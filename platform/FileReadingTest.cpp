#include "FileReading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "platform-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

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

}  // namespace
}  // namespace platform
