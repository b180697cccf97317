#pragma once

#include <cstdint>
#include <string>

namespace bench {

/// Path of a generated design of `pins` pins ("sexpr" or "xml"), made by gen-design on first use
/// in BENCH_DESIGN_DIR (default: a folder in the system's temporary folder). Empty on failure,
/// after a line on standard error.
std::string DesignPath(uint64_t pins, const char* format);

/// The whole content of `path`; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

/// A scratch file name beside the generated designs.
std::string ScratchPath(const char* name);

}  // namespace bench
