#include "CrashFlush.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "FileAppend.h"
#include "FileWriting.h"

namespace platform {
namespace {

// What a session log keeps until it flushes, and the log file it goes to: the flush may not
// allocate, so both are ready before the fault.
constexpr char kKeptLines[] = "I 3: part U1 has no value\nW 7: net GND has one pin\n";
int log_file = -1;

void FlushKeptLines() noexcept { WriteAllAsItIs(log_file, kKeptLines, sizeof kKeptLines - 1); }

// A fault the compiler cannot see coming: a write through a pointer into the system's half of
// the address space, made at run time. Not a null pointer: wine run by root maps the first
// page, and a write there goes through.
[[noreturn]] void Fault() {
  int* volatile where = reinterpret_cast<int*>(~uintptr_t{0xffff});
  *where = 1;
  std::_Exit(0);
}

[[noreturn]] void Abort() { std::abort(); }

// The child: the log open, the flush installed, then `end`. On POSIX the signal `end` raises
// is put back to its default first, as a test runner may have changed it.
[[noreturn]] void EndWithTheLogOpen(const std::string& log, void (*end)(), int signal_number) {
#ifdef _WIN32
  static_cast<void>(signal_number);
#else
  ::signal(signal_number, SIG_DFL);
#endif
  log_file = OpenToAppend(log);
  if (log_file < 0) std::_Exit(100);
  InstallCrashFlush(&FlushKeptLines);
  end();
  std::_Exit(101);
}

// The log's kept lines reach its file before a fault or an abort ends the process, which then
// ends as it would have: killed by the signal on POSIX, with the exception's code or abort's 3
// on Windows.
TEST(CrashFlushTest, TheKeptLinesReachTheLogFile) {
  // The child of a death test on Windows runs this test again from its start, and is handed
  // the parent's file by name; on POSIX it is a fork, which has it already.
  constexpr char kHanded[] = "PLATFORM_TEST_CRASH_LOG";
  std::optional<TemporaryFolder> folder;
  std::string log;
  if (const char* handed = std::getenv(kHanded)) {
    log = handed;
  } else {
    folder.emplace();
    ASSERT_FALSE(folder->path().empty());
    log = folder->path() + "/session.log";
#ifdef _WIN32
    ASSERT_EQ(0, ::_putenv_s(kHanded, log.c_str()));
#else
    ASSERT_EQ(0, ::setenv(kHanded, log.c_str(), 1));
#endif
  }
  struct Case {
    const char* why;
    void (*end)();
    int status;
  };
#ifdef _WIN32
  const Case cases[] = {
      {"a fault", &Fault, static_cast<int>(EXCEPTION_ACCESS_VIOLATION)},
      {"an abort", &Abort, 3},
  };
#else
  const Case cases[] = {{"a fault", &Fault, SIGSEGV}, {"an abort", &Abort, SIGABRT}};
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove(std::filesystem::path(std::u8string(log.begin(), log.end())));
    int status = -1;
    EXPECT_EXIT(EndWithTheLogOpen(log, c.end, c.status),
        [&status](int exit_status) {
          status = exit_status;
          return true;
        },
        "");
#ifdef _WIN32
    EXPECT_EQ(c.status, status);
#else
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.status) << status;
#endif
    std::ifstream read(std::filesystem::path(std::u8string(log.begin(), log.end())),
                       std::ios::binary);
    EXPECT_EQ(kKeptLines, std::string(std::istreambuf_iterator<char>(read), {}));
  }
  if (folder) {
#ifdef _WIN32
    ::_putenv_s(kHanded, "");
#else
    ::unsetenv(kHanded);
#endif
  }
}

#ifndef _WIN32

void SayFlushed() noexcept {
  constexpr char kLine[] = "flushed\n";
  static_cast<void>(::write(2, kLine, sizeof kLine - 1));
}

// The flush runs, then the signal ends the process as it would have without it: the status
// tells the signal, so a shell, a core dump and a supervisor see what they would have seen.
TEST(CrashFlushTest, FlushesThenEndsAsTheSignalWould) {
  for (const int signal_number : {SIGTERM, SIGSEGV, SIGPIPE, SIGABRT}) {
    SCOPED_TRACE(signal_number);
    EXPECT_EXIT(
        {
          ::signal(signal_number, SIG_DFL);
          InstallCrashFlush(&SayFlushed);
          ::raise(signal_number);
          std::_Exit(0);
        },
        ::testing::KilledBySignal(signal_number), "^flushed\n$");
  }
}

void OwnHandler(int) {
  constexpr char kLine[] = "own\n";
  static_cast<void>(::write(2, kLine, sizeof kLine - 1));
}

// A signal the program handles itself, or was told to ignore, stays as it was.
TEST(CrashFlushTest, LeavesSignalsThatAreHandledOrIgnored) {
  EXPECT_EXIT(
      {
        ::signal(SIGINT, OwnHandler);
        ::signal(SIGPIPE, SIG_IGN);
        InstallCrashFlush(&SayFlushed);
        ::raise(SIGINT);
        ::raise(SIGPIPE);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "^own\n$");
}

#endif

}  // namespace
}  // namespace platform
