#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "DesignBuilder.h"
#include "PieceWork.h"

namespace quorbel {

/// Whether ReadXmlInParallel can take a document that begins with `head` (past a byte order
/// mark): one in UTF-8, since the runs of entries cut out of it are read without its declaration.
bool CanReadXmlInParallel(std::string_view head);

/// Reads the XML netlist in the open file `fd`, `size` bytes long, the entries of its component,
/// library part and net lists on several threads and the rest on the caller's, handing
/// everything in file order to a builder of its own, sized for the file. Only when the whole
/// document is read does that builder take the place of `builder`. Errors are not located here:
/// gives false when any piece fails to read, when the document holds a comment, CDATA section or
/// processing instruction, when a cut does not fall between two entries of a list, or when the
/// fast path declines what lies between the pieces; `builder` is then left as it was, for a
/// reading from the start that finds and reports what is wrong.
bool ReadXmlInParallel(int fd, size_t size, const std::string& file, DesignBuilder& builder,
                       const SplitOptions& options = {});

}  // namespace quorbel
