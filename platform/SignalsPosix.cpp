#include "Signals.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>

namespace platform {

NewThreadsBlockSignals::NewThreadsBlockSignals() {
  static_assert(sizeof(sigset_t) <= sizeof previous_, "the room kept holds a signal mask");
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  // A new thread starts with the mask of the thread that starts it.
  restore_ = ::pthread_sigmask(SIG_SETMASK, &all, &previous) == 0;
  std::memcpy(previous_, &previous, sizeof previous);
}

NewThreadsBlockSignals::~NewThreadsBlockSignals() {
  if (!restore_) return;
  sigset_t previous;
  std::memcpy(&previous, previous_, sizeof previous);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace platform
