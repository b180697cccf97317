#include "FileWriting.h"
#include "TemporaryFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#ifdef _WIN32
#include <io.h>
#else
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <fstream>
#include <iterator>
#include <thread>

#include "FileAppend.h"
#include "FileReading.h"
#include "Signals.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
int MakePipe(int ends[2]) { return ::_pipe(ends, 4096, _O_BINARY); }
int ReadEnd(int fd, char* into, unsigned size) { return ::_read(fd, into, size); }
int CloseEnd(int fd) { return ::_close(fd); }
#else
int MakePipe(int ends[2]) { return ::pipe(ends); }
int ReadEnd(int fd, char* into, unsigned size) { return static_cast<int>(::read(fd, into, size)); }
int CloseEnd(int fd) { return ::close(fd); }
#endif

// All of the bytes go out, more than a pipe holds at once included, LF and CR LF as they were
// given; a write past the file-size limit is a failure to report, not the end of the process,
// and the signal's handling is as it was after it.
TEST(FileWritingTest, WritesAllOrTellsWhyNot) {
  int pipe[2];
  ASSERT_EQ(0, MakePipe(pipe));
  std::string text(200000, 'w');
  text.replace(100, 3, "\r\n\n");
  std::string read;
  std::thread reader([&read, fd = pipe[0]] {
    char block[65536];
    for (int got; (got = ReadEnd(fd, block, sizeof block)) > 0;) {
      read.append(block, static_cast<size_t>(got));
    }
  });
  EXPECT_EQ(0, WriteAll(pipe[1], text.data(), text.size()));
  CloseEnd(pipe[1]);
  reader.join();
  CloseEnd(pipe[0]);
  EXPECT_EQ(text, read);
#ifndef _WIN32
  // Windows has no file-size limit of a process.

  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.path() + "/out.wir";
  EXPECT_EXIT(
      {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 4096;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        if (fd < 0) std::_Exit(3);
        if (WriteAll(fd, text.data(), 8192) != EFBIG) std::_Exit(4);
        struct sigaction now {};
        if (::sigaction(SIGXFSZ, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) std::_Exit(5);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(4096u, fs::file_size(path));
#endif
}

// A log's lines reach a file and a pipe as they were given, LF alone and CR LF alike, on
// Windows too, however long the text and wherever its line ends fall in the pieces it is
// written in.
TEST(FileWritingTest, WritesALogsLinesAsTheyAre) {
  std::string many;
  for (int i = 0; i < 5000; ++i) many += i % 3 == 0 ? "ab\r\n" : "ab\n";
  struct Case {
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {"one\n", "a line"},
      {"two\r\n", "a line ended as Windows text ends it"},
      {"\n\nx", "empty lines and a line not ended yet"},
      {"\xe5\x9b\x9e\xe8\xb7\xaf\n", "UTF-8"},
      {"a\rb\n", "a CR inside a line"},
      {many, "more than one buffer of lines"},
  };
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string& expected = c.text;
    const std::string path = folder.path() + "/session.log";
    std::filesystem::remove(path);
    const int file = OpenToAppend(path);
    ASSERT_GE(file, 0) << LastFailure();
    EXPECT_EQ(0, WriteAllAsItIs(file, c.text.data(), c.text.size()));
    CloseFile(file);
    std::ifstream read(path, std::ios::binary);
    EXPECT_EQ(expected, std::string(std::istreambuf_iterator<char>(read), {}));

    int pipe[2];
    ASSERT_EQ(0, MakePipe(pipe));
    std::string piped;
    std::thread reader([&piped, fd = pipe[0]] {
      char block[4096];
      for (int got; (got = ReadEnd(fd, block, sizeof block)) > 0;) {
        piped.append(block, static_cast<size_t>(got));
      }
    });
    EXPECT_EQ(0, WriteAllAsItIs(pipe[1], c.text.data(), c.text.size()));
    CloseEnd(pipe[1]);
    reader.join();
    CloseEnd(pipe[0]);
    EXPECT_EQ(expected, piped);
  }
}

#ifndef _WIN32
// Windows has no signals to keep from threads.

// A thread started while the guard lives has every signal blocked; the thread that made the
// guard has its own mask back after it.
TEST(SignalsTest, NewThreadsStartWithEverySignalBlocked) {
  sigset_t before;
  ASSERT_EQ(0, ::pthread_sigmask(SIG_SETMASK, nullptr, &before));
  ASSERT_FALSE(sigismember(&before, SIGTERM));
  bool blocked = false;
  {
    const NewThreadsBlockSignals guard;
    std::thread([&blocked] {
      sigset_t mask;
      blocked = ::pthread_sigmask(SIG_SETMASK, nullptr, &mask) == 0 &&
                sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1 &&
                sigismember(&mask, SIGPIPE) == 1;
    }).join();
  }
  EXPECT_TRUE(blocked);
  sigset_t after;
  ASSERT_EQ(0, ::pthread_sigmask(SIG_SETMASK, nullptr, &after));
  EXPECT_FALSE(sigismember(&after, SIGTERM));
  EXPECT_FALSE(sigismember(&after, SIGINT));
}
#endif

}  // namespace
}  // namespace platform
