#pragma once

namespace quorbel {

/// Whether the process's address space is limited (ulimit -v): then every byte reserved counts,
/// touched or not.
bool AddressSpaceLimited();

/// The processors this process may run on (at least 1): those of its affinity mask, which a
/// user narrows with taskset or a container with its CPU set, rather than all the machine has.
/// 1 where the address space is limited: every thread takes a stack and a heap arena of address
/// space of its own, and a design that fits such a limit when read on one thread must not fail
/// for the room that threads would take.
unsigned UsableCores();

}  // namespace quorbel
