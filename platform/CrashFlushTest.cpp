#include "CrashFlush.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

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

}  // namespace
}  // namespace platform
