#pragma once

// The processors a process may use, and what bounds the threads it may start.

namespace platform {

/// The processors this process may run on, at least 1: those of its affinity mask, which a
/// user narrows with taskset or a container with its CPU set, where the system tells it;
/// otherwise those online. On Windows the process's affinity over all its processor groups.
unsigned AffinityCores();

/// Whether the process's address space is limited (ulimit -v; on Windows a job object's limit
/// of a process's memory): then every byte reserved counts, touched or not.
bool AddressSpaceLimited();

}  // namespace platform
