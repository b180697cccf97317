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

/// Whether it is known that nothing is there by the name `path`, following links: a name that
/// cannot be looked up for another reason (a folder on the way that may not be searched) is
/// not known to be missing.
bool IsMissing(const std::string& path);

/// The user's home folder as a shell gives it for "~/", in UTF-8: HOME, else the user's entry
/// in the password database; on Windows USERPROFILE. Empty where none says.
std::string HomeFolder();

}  // namespace platform
