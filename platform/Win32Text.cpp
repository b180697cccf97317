/*
 * Converts text, file names and error codes between the program's forms and those of Win32.
 * SystemPath builds on Wide, Describe on Narrow, and SetErrnoFromLastError on ErrnoOf. Both
 * conversions call the system twice, first to measure and then to fill a string of exactly that
 * size. A failed conversion gives an empty string, not an exception.
 */
#include "Win32Text.h"

#include <windows.h>

#include <cerrno>
#include <cwchar>

namespace platform::win32 {

std::wstring Wide(const std::string& text) {
  // With MB_ERR_INVALID_CHARS one malformed byte makes the count 0, so the whole text comes back
  // empty rather than partly replaced.
  const int count = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                          static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) {
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                          static_cast<int>(text.size()), wide.data(), count);
  }
  return wide;
}

std::wstring SystemPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty()) return wide;
  const auto begins = [](const std::wstring& name, const wchar_t* start) {
    return name.compare(0, std::wcslen(start), start) == 0;
  };
  // The system does not normalize a name led by \\?\, so its .. parts must stay as written.
  if (begins(wide, L"\\\\?\\") || begins(wide, L"\\\\.\\")) return wide;
  // The wide GetFullPathNameW takes and gives names past 260 characters; the answer's length
  // counts its terminating zero only when the buffer was too small.
  std::wstring full(wide.size() + 262, L'\0');
  for (;;) {
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()),
                                            full.data(), nullptr);
    if (length == 0) return wide;  // the system's own call will tell what is wrong with it
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    // Too small a buffer makes length the size needed, zero included, so the next round fits
    // unless the current folder has changed meanwhile; hence a loop.
    full.resize(length);
  }
  if (begins(full, L"\\\\.\\")) return full;  // a device: "NUL" is "\\.\NUL"
  // Both leading backslashes go: \\server\share\x becomes \\?\UNC\server\share\x.
  if (begins(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The length is explicit, so text needs no terminating zero and the result counts none. With no
// flags set, an unpaired surrogate becomes U+FFFD instead of failing the call.
std::string Narrow(const wchar_t* text, int length) {
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), bytes, nullptr, nullptr);
  }
  return narrow;
}

std::string Describe(unsigned long code) {
  wchar_t* text = nullptr;
  // The system allocates the buffer, which LocalFree must release. IGNORE_INSERTS leaves marks
  // such as %1 in the sentence, since no arguments are passed for them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string sentence = length > 0 ? Narrow(text, static_cast<int>(length)) : std::string();
  ::LocalFree(text);
  while (!sentence.empty() && (sentence.back() == '\n' || sentence.back() == '\r' ||
                               sentence.back() == ' ' || sentence.back() == '.')) {
    sentence.pop_back();
  }
  // A code without a message, say 99999, reads "error 99999".
  return sentence.empty() ? "error " + std::to_string(code) : sentence;
}

int ErrnoOf(unsigned long code) {
  switch (code) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    default:
      return EIO;
  }
}

// Call this straight after the failing call, before another Win32 call can replace the last error.
void SetErrnoFromLastError() { errno = ErrnoOf(::GetLastError()); }

}  // namespace platform::win32
