#pragma once

// Signals, where the system has them, kept away from threads that serve the program.

namespace platform {

/// While it lives, threads that this one starts start with every signal blocked, so that a
/// signal meant for the process goes to the threads that run the program, whose handlers can
/// act on it; this thread's own mask is as it was once the object is gone. Nothing where the
/// system has no signals of that kind (Windows).
class NewThreadsBlockSignals {
 public:
  NewThreadsBlockSignals();
  ~NewThreadsBlockSignals();
  NewThreadsBlockSignals(const NewThreadsBlockSignals&) = delete;
  NewThreadsBlockSignals& operator=(const NewThreadsBlockSignals&) = delete;

 private:
  alignas(8) unsigned char previous_[128];  ///< the mask to restore, as the system keeps it
  bool restore_ = false;
};

}  // namespace platform
