#pragma once

#include <string>

#include "DesignBuilder.h"
#include "ReadResult.h"

namespace quorbel {

/// Reads the KiCad netlist at `path` into `builder`, telling the S-expression and the XML
/// dialects apart by the file's content. Errors name `path` as given.
ReadError ReadDesign(const std::string& path, DesignBuilder& builder);

}  // namespace quorbel
