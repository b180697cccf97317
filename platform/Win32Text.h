#pragma once

#include <string>

// Text between the project's UTF-8 and Windows' UTF-16, and the system's failures in the C
// library's numbers, for the Win32 halves alone.

namespace platform::win32 {

/// `text`, UTF-8, in UTF-16; empty where it is not UTF-8.
std::wstring Wide(const std::string& text);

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
