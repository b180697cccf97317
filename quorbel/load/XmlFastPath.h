#pragma once

#include <cstddef>

#include "DesignBuilder.h"

namespace quorbel {

/// Reads the XML netlist in the open file `fd`, `size` bytes long, on the caller's thread with
/// the fast path, into a builder of its own that takes the place of `builder` only when the
/// whole document is read. Gives false, with `builder` left as it was, where the fast path
/// declines the document or the file cannot be read: the ordinary reading then starts from the
/// start and finds the same design or tells what is wrong. Reads with pread, so the file's
/// offset stays where it was.
bool ReadXmlByFastPath(int fd, size_t size, DesignBuilder& builder);

}  // namespace quorbel
