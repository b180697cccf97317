#include "CrashFlush.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace platform {
namespace {

using Flush = void (*)() noexcept;

std::atomic<Flush> installed_flush{nullptr};
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

void CallFlush() {
  if (const Flush flush = installed_flush.load(std::memory_order_acquire)) flush();
}

// The exception goes on to whoever came before, and then to the system, which ends the
// process with the exception's code as its status.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  CallFlush();
  return previous_filter != nullptr ? previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// Ctrl+C, Ctrl+Break and a closed console end the process as they would have.
BOOL WINAPI OnConsoleEvent(DWORD) {
  CallFlush();
  return FALSE;
}

void OnAbort(int signal_number) {
  CallFlush();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void InstallCrashFlush(void (*flush)() noexcept) {
  installed_flush.store(flush, std::memory_order_release);
  static const bool installed = [] {
    previous_filter = ::SetUnhandledExceptionFilter(OnUnhandledException);
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    std::signal(SIGABRT, OnAbort);
    return true;
  }();
  static_cast<void>(installed);
}

}  // namespace platform
