#include "FileReading.h"
#include "TemporaryFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "Win32Text.h"
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

// Whether programs started from here do not get the descriptor: on Windows, whether its handle
// is not inherited.
bool ClosedOnExec(int fd) {
#ifdef _WIN32
  DWORD flags = 0;
  return ::GetHandleInformation(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), &flags) &&
         (flags & HANDLE_FLAG_INHERIT) == 0;
#else
  return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
#endif
}

#ifdef _WIN32
int MakePipe(int ends[2]) { return ::_pipe(ends, 65536, _O_BINARY); }
int CloseEnd(int fd) { return ::_close(fd); }
int WriteEnd(int fd, const char* data, unsigned size) { return ::_write(fd, data, size); }
#else
int MakePipe(int ends[2]) { return ::pipe(ends); }
int CloseEnd(int fd) { return ::close(fd); }
int WriteEnd(int fd, const char* data, unsigned size) {
  return static_cast<int>(::write(fd, data, size));
}
#endif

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
  ASSERT_EQ(0, MakePipe(pipe));
  ASSERT_EQ(9, WriteEnd(pipe[1], "(export)\n", 9));
  std::vector<Case> cases = {
      {OpenToRead(path), 0, true, 9, "a file at its start"},
      {OpenToRead(empty), 0, true, 0, "an empty file"},
      {OpenToRead(path), 1, false, 0, "a file read from before"},
      {pipe[0], 0, false, 0, "a pipe"},
  };
#ifdef _WIN32
  // Windows opens no folder to be read.
  EXPECT_EQ(-1, OpenToRead(folder.path()));
  EXPECT_EQ("Is a directory", LastFailure());
#else
  cases.push_back({OpenToRead(folder.path()), 0, false, 0, "a folder"});
#endif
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
  CloseEnd(pipe[1]);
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
#ifdef _WIN32
  DWORD flags = 0;
  EXPECT_TRUE(::GetHandleInformation(::GetStdHandle(STD_INPUT_HANDLE), &flags));
#else
  EXPECT_NE(-1, ::fcntl(0, F_GETFD));
#endif
}

// What a name leads to, links followed, and what standard input is, each kind as the check
// before a read tells it; a name that leads nowhere and a closed standard input are failures
// in the system's words.
TEST(FileReadingTest, TellsWhatKindOfFileANameOrStandardInputIs) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string file = folder.path() + "/board.net";
  std::ofstream(file) << "(export)\n";
  struct Case {
    const char* why;
    std::string path;
    bool known;
    FileKind kind;
    const char* failure;
  };
  std::vector<Case> cases = {
      {"a regular file", file, true, FileKind::kRegular, ""},
      {"a folder", folder.path(), true, FileKind::kDirectory, ""},
      {"nothing", folder.path() + "/missing", false, FileKind::kOther,
       "No such file or directory"},
  };
#ifdef _WIN32
  // A named pipe is Windows' FIFO; a name under a file is one that is not there. Symbolic
  // links need a right that a user does not have by default.
  const std::string pipe_name =
      "\\\\.\\pipe\\platform-test-" + std::to_string(::GetCurrentProcessId());
  HANDLE server = ::CreateNamedPipeW(win32::Wide(pipe_name).c_str(), PIPE_ACCESS_OUTBOUND,
                                     PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, server);
  cases.insert(cases.end(), {
      {"a named pipe", pipe_name, true, FileKind::kPipe, ""},
      {"a device", "NUL", true, FileKind::kOther, ""},
      {"a file by another case", folder.path() + "/BOARD.NET", true, FileKind::kRegular, ""},
      {"under a file", file + "/x", false, FileKind::kOther, "No such file or directory"},
  });
#else
  ASSERT_EQ(0, ::mkfifo((folder.path() + "/fifo").c_str(), 0600));
  fs::create_directory_symlink(folder.path(), folder.path() + "/folder-link");
  fs::create_symlink(folder.path() + "/missing", folder.path() + "/dangling");
  cases.insert(cases.end(), {
      {"a link to a folder", folder.path() + "/folder-link", true, FileKind::kDirectory, ""},
      {"a FIFO, not opened", folder.path() + "/fifo", true, FileKind::kPipe, ""},
      {"a device", "/dev/null", true, FileKind::kOther, ""},
      {"a link that leads nowhere", folder.path() + "/dangling", false, FileKind::kOther,
       "No such file or directory"},
      {"under a file", file + "/x", false, FileKind::kOther, "Not a directory"},
  });
#endif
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
#ifdef _WIN32
  ::CloseHandle(server);
  // Standard input swapped for each kind, and for none, as a program started without a
  // console has.
  HANDLE regular = ::CreateFileW(win32::Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
  HANDLE opened_folder = ::CreateFileW(win32::Wide(folder.path()).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, regular);
  ASSERT_NE(INVALID_HANDLE_VALUE, opened_folder);
  struct Input {
    const char* why;
    HANDLE handle;
    bool known;
    FileKind kind;
  };
  const Input inputs[] = {
      {"a file", regular, true, FileKind::kRegular},
      {"a pipe", read_end, true, FileKind::kPipe},
      {"a folder", opened_folder, true, FileKind::kDirectory},
      {"none", nullptr, false, FileKind::kOther},
  };
  HANDLE saved = ::GetStdHandle(STD_INPUT_HANDLE);
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.why);
    ::SetStdHandle(STD_INPUT_HANDLE, input.handle);
    FileKind kind = FileKind::kOther;
    const bool known = KindOfStandardInput(kind);
    const std::string failure = LastFailure();
    ::SetStdHandle(STD_INPUT_HANDLE, saved);
    ASSERT_EQ(input.known, known);
    if (known) {
      EXPECT_EQ(input.kind, kind);
    } else {
      EXPECT_EQ("Bad file descriptor", failure);
    }
  }
  for (HANDLE handle : {regular, read_end, write_end, opened_folder}) ::CloseHandle(handle);
#else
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
#endif
}

#ifdef _WIN32
// Names the narrow C runtime cannot open, and names past 260 characters, are read as any.
TEST(FileReadingTest, OpensWideAndLongNames) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::string deep = folder.path();
  while (deep.size() < 300) {
    deep += "/" + std::string(60, 'd');
    ASSERT_TRUE(::CreateDirectoryW(win32::SystemPath(deep).c_str(), nullptr)) << deep;
  }
  const std::string names[] = {
      folder.path() + "/\xe5\x9b\x9e\xe8\xb7\xaf.net",          // 回路
      folder.path() + "/\xd1\x81\xd1\x85\xd0\xb5\xd0\xbc\xd0\xb0.net",  // схема
      deep + "/board.net",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    HANDLE made = ::CreateFileW(win32::SystemPath(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, made);
    DWORD wrote = 0;
    ::WriteFile(made, "(export)\r\n", 10, &wrote, nullptr);
    ::CloseHandle(made);
    const int fd = OpenToRead(name);
    ASSERT_GE(fd, 0) << LastFailure();
    char block[16];
    ASSERT_EQ(10, ReadSome(fd, block, sizeof block));
    EXPECT_EQ("(export)\r\n", std::string(block, 10));
    CloseFile(fd);
    FileKind kind = FileKind::kOther;
    EXPECT_TRUE(KindOf(name, kind));
    EXPECT_EQ(FileKind::kRegular, kind);
    ::DeleteFileW(win32::SystemPath(name).c_str());
  }
  for (; deep.size() > folder.path().size(); deep.resize(deep.rfind('/'))) {
    ::RemoveDirectoryW(win32::SystemPath(deep).c_str());
  }
}
#endif

}  // namespace
}  // namespace platform
