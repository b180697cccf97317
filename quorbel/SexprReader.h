#pragma once

#include <string>

#include "DesignBuilder.h"
#include "ReadResult.h"

namespace quorbel {

/// Reads the S-expression netlist in `text[0, size)` (the whole file) into `builder`. `text[size]`
/// must be a NUL byte, which ends the scanning loops. Quoted atoms are unescaped in place, so the
/// text is changed. Errors name `file` and give the line and byte column.
ReadError ReadSexprNetlist(char* text, size_t size, const std::string& file,
                           DesignBuilder& builder);

/// The same for a text held in a string.
inline ReadError ReadSexprNetlist(std::string& text, const std::string& file,
                                  DesignBuilder& builder) {
  return ReadSexprNetlist(text.data(), text.size(), file, builder);
}

}  // namespace quorbel
