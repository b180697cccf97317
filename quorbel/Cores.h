#pragma once

namespace quorbel {

/// The processors this process may run on (at least 1): those of its affinity mask, which a
/// user narrows with taskset or a container with its CPU set, rather than all the machine has.
unsigned UsableCores();

}  // namespace quorbel
