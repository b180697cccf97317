#include "CrashFlush.h"

#include <errno.h>
#include <signal.h>

#include <atomic>

namespace platform {
namespace {

using Flush = void (*)() noexcept;

static_assert(std::atomic<Flush>::is_always_lock_free,
              "the fatal-signal handler may only touch lock-free atomics");

std::atomic<Flush> installed_flush{nullptr};

// The signals that end a process by default: the faults of a crash, and those by which a user
// or a supervisor stops a run (a closed pipe among them, for a netlist written to one).
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGABRT, SIGTRAP, SIGSYS,
                                 SIGHUP,  SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU};

void OnFatalSignal(int signal_number) {
  const int saved_errno = errno;
  if (const Flush flush = installed_flush.load(std::memory_order_acquire)) flush();
  errno = saved_errno;
  // The handler was reset to the default as it was entered; the signal is blocked until the
  // handler returns and then ends the process as it would have without the flush, core and
  // status alike. A fault of the program itself happens again at once if it is not raised.
  ::raise(signal_number);
}

// Only signals that nobody handles or ignores: a program's own handler, a sanitizer's, or a
// signal its parent had it ignore stays as it is.
void InstallFatalSignalHandlers() {
  for (const int signal_number : kFatalSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction handler {};
    handler.sa_handler = OnFatalSignal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESETHAND | SA_ONSTACK;
    ::sigaction(signal_number, &handler, nullptr);
  }
}

}  // namespace

void InstallCrashFlush(void (*flush)() noexcept) {
  installed_flush.store(flush, std::memory_order_release);
  static const bool installed = (InstallFatalSignalHandlers(), true);
  static_cast<void>(installed);
}

}  // namespace platform
