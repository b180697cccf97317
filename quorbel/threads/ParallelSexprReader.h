#pragma once

#include <cstddef>
#include <string>

#include "DesignBuilder.h"

namespace quorbel {

/// How a large S-expression netlist is shared out among threads.
struct ParallelSexprOptions {
  size_t piece_bytes = 0;  ///< bytes of the file each thread takes at a time; 0 chooses
  unsigned threads = 0;    ///< reading threads besides the caller's; 0 chooses
};

/// Reads the S-expression netlist in the open file `fd`, `size` bytes long, in pieces cut between
/// the entries of its component, library part and net lists, on several threads, handing
/// everything in file order to a builder of its own, sized for the file. Only when the whole
/// file is read does that builder take the place of `builder`. Errors are not located here:
/// gives false when any piece fails to read or a cut does not fall between two entries of the
/// list it names; `builder` is then left as it was, for a reading from the start that finds and
/// reports what is wrong.
bool ReadSexprInParallel(int fd, size_t size, DesignBuilder& builder,
                         const ParallelSexprOptions& options = {});

}  // namespace quorbel
