#pragma once

#include <string>
#include <string_view>

namespace platform {

/// Opens the file `path` to append to, made where it is not there yet with the mode a new file
/// gets (0666 less the umask), not inherited by programs started from here: its descriptor, or
/// -1 (LastFailure() tells why). Every write goes to the file's end, also where other programs
/// append to it at the same time.
int OpenToAppend(const std::string& path);

/// Appends all of `text` to the file `path`, made where it is not there yet with the mode a
/// new file gets (0666 less the umask). False on a failure, which LastFailure() tells; a write
/// that makes no progress is an input/output error.
bool AppendToFile(const std::string& path, std::string_view text);

}  // namespace platform
