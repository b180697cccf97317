#pragma once

#include <string>

#include "DesignBuilder.h"
#include "ReadResult.h"

namespace quorbel {

/// Reads the S-expression netlist `text` (the whole file) into `builder`. Quoted atoms are
/// unescaped in place, so `text` is changed. Errors name `file` and give the line and byte column.
ReadError ReadSexprNetlist(std::string& text, const std::string& file, DesignBuilder& builder);

}  // namespace quorbel
