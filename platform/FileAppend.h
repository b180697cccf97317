#pragma once

#include <string>
#include <string_view>

namespace platform {

/// Appends all of `text` to the file `path`, made where it is not there yet with the mode a
/// new file gets (0666 less the umask). False on a failure, which LastFailure() tells; a write
/// that makes no progress is an input/output error.
bool AppendToFile(const std::string& path, std::string_view text);

}  // namespace platform
