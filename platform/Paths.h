#pragma once

#include <string>

// Names of files as the system reads them: whether a name stands alone or is read from the
// current folder, and whether it names anything.

namespace platform {

/// The folder separator this system writes.
extern const char kFolderSeparator;

/// Whether `path` names its file without the current folder: "/x" on POSIX; on Windows "C:\x",
/// "\\server\share\x" and "\\?\..." (a name with a drive but no root, "C:x", is not).
bool IsAbsolute(const std::string& path);

/// The current folder, in UTF-8; empty on a failure, which LastFailure() tells.
std::string CurrentFolder();

/// Whether `path` names anything, following links.
bool Exists(const std::string& path);

}  // namespace platform
