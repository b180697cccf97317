#pragma once

#include <string>

// Text between the project's UTF-8 and Windows' UTF-16, and the system's failures in the C
// library's numbers, for the Win32 halves alone.

namespace platform::win32 {

/// `text`, UTF-8, in UTF-16; empty where it is not UTF-8.
std::wstring Wide(const std::string& text);

/// The name of the file `path` (UTF-8) as the wide API takes a name of any length: made
/// absolute from the current folder, `/` turned to `\`, `.` and `..` resolved as
/// GetFullPathNameW resolves them, and led by `\\?\` (`\\?\UNC\` for a share), which lifts
/// the limit of 260 characters without the long-path setting that a user's machine may not
/// have. Devices (NUL, CON, `\\.\pipe\...`) and names that already begin with `\\?\` or
/// `\\.\` are left as they are. Empty where `path` is empty or not UTF-8. Every Win32 half
/// that opens, asks about or renames a file by its name goes through this.
std::wstring SystemPath(const std::string& path);

/// `length` UTF-16 units at `text` in UTF-8.
std::string Narrow(const wchar_t* text, int length);

/// The system's sentence for the error `code` (GetLastError), without its line end and final
/// period.
std::string Describe(unsigned long code);

/// The C library's errno for the error `code` (GetLastError), so that a failure reads the same
/// words as on POSIX ("No such file or directory"); EIO for one it has no number for.
int ErrnoOf(unsigned long code);

/// Sets errno from GetLastError(), for the units whose failures LastFailure() tells.
void SetErrnoFromLastError();

}  // namespace platform::win32
