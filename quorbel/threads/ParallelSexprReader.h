#pragma once

#include <cstddef>

#include "DesignBuilder.h"
#include "PieceWork.h"

namespace quorbel {

/// Reads the S-expression netlist in the open file `fd`, `size` bytes long, in pieces cut between
/// the entries of its component, library part and net lists, on several threads, handing
/// everything in file order to a builder of its own, sized for the file. Only when the whole
/// file is read does that builder take the place of `builder`. Errors are not located here:
/// gives false when any piece fails to read or a cut does not fall between two entries of the
/// list it names; `builder` is then left as it was, for a reading from the start that finds and
/// reports what is wrong.
bool ReadSexprInParallel(int fd, size_t size, DesignBuilder& builder,
                         const SplitOptions& options = {});

}  // namespace quorbel
