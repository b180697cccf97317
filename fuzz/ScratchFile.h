#pragma once

#include <string>

namespace fuzzing {

/// A fresh file name of the fuzzer's own, in a memory-backed folder where there is one (else
/// /tmp); no file of that name exists yet. Aborts when none can be made.
std::string ScratchFile(const char* role);

/// A descriptor open for writing on /dev/null, for a session log that nobody reads.
int NullDevice();

}  // namespace fuzzing
