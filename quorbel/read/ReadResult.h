#pragma once

#include <cstdint>
#include <string>

namespace quorbel {

/// Where and why a design could not be read; empty `what` means success.
struct ReadError {
  std::string file;   ///< the design file as named on the command line
  int64_t line = 0;   ///< from 1; 0 when the error has no place in the text
  int64_t column = 0; ///< from 1, in bytes
  std::string what;   ///< one sentence, no trailing full stop

  bool ok() const { return what.empty(); }
  /// "FILE:LINE:COLUMN: what", or "FILE: what" when there is no place.
  std::string Message() const {
    if (line == 0) return file + ": " + what;
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what;
  }
};

}  // namespace quorbel
