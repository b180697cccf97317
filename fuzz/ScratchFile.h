#pragma once

#include <string>

namespace fuzzing {

/// A fresh file name of the fuzzer's own, in a folder of the process's own that goes when the
/// process ends, however it ends; no file of that name exists yet. The folder lies in
/// $NETLISTERS_FUZZ_SCRATCH where that is set, else in a memory-backed folder where there is
/// one (else /tmp). Aborts when none can be made.
std::string ScratchFile(const char* role);

/// A descriptor open for writing on /dev/null, for a session log that nobody reads.
int NullDevice();

}  // namespace fuzzing
