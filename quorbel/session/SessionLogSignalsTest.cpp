// The session log at a fatal signal, which only POSIX systems have.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "SessionLog.h"
#include "TestSystem.h"

namespace quorbel {
namespace {

// A fatal signal, a crash or a kill, puts out the lines that wait, once each, to standard
// error and the log file; the line not ended stays out, as it would have without the blocks,
// and the signal ends the process as it would have.
TEST(SessionLogSignalsTest, AFatalSignalPutsOutTheLinesThatWait) {
  const test_system::TestFolder folder("quorbel-log-signals");
  ASSERT_FALSE(folder.path().empty());
  struct Case {
    const char* why;
    int signal_number;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"a crash", SIGABRT, [] { abort(); }},
      {"a kill", SIGTERM, [] { raise(SIGTERM); }},
      {"a kill that another thread takes",
       SIGINT,
       [] {
         std::thread([] { kill(getpid(), SIGINT); }).join();
         for (;;) pause();
       }},
  };
  std::string left_out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A shell that starts the tests in the background has them ignore SIGINT, which the log
    // rightly leaves alone: such a signal ends nothing, so its row has nothing to try.
    struct sigaction now {};
    if (sigaction(c.signal_number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) {
      left_out += std::string(left_out.empty() ? "" : ", ") + c.why;
      continue;
    }
    const std::string file =
        folder.File(std::string("run-") + std::to_string(c.signal_number) + ".log");
    const auto run = [&] {
      SessionLog log(STDERR_FILENO);
      std::string error;
      if (!log.OpenFile(file, error)) _exit(3);
      log.Line("out before");
      log.Flush();
      log.Line("WARNING: waits");
      log.Line("waits too");
      log.Write("never ended");
      c.end();
    };
    EXPECT_EXIT(run(), ::testing::KilledBySignal(c.signal_number),
                "^out before\nWARNING: waits\nwaits too\n$");
    EXPECT_EQ("out before\nWARNING: waits\nwaits too\n", test_system::ReadFile(file));
  }
  if (!left_out.empty()) GTEST_SKIP() << "ignored since the tests started: " << left_out;
}

}  // namespace
}  // namespace quorbel
