#pragma once

// The last words of a process that is ending: what it kept to write goes out before a crash,
// or a signal or a closed console that ends it, takes the process down.

namespace platform {

/// Has `flush` called as the process ends by a fault or by a request to stop that nobody else
/// handles, then lets it end as it would have, its status (and core) alike. `flush` must be
/// safe there: no allocation, no lock, only lock-free atomics and plain writes. Installed once;
/// a later call changes the function called. On POSIX the fatal signals that are neither
/// handled nor ignored; on Windows an unhandled exception, the console's Ctrl+C, Ctrl+Break and
/// closing, and an abort.
void InstallCrashFlush(void (*flush)() noexcept);

}  // namespace platform
