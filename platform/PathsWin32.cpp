/*
 * Answers questions about names and folders through the wide Win32 calls, taking and giving UTF-8.
 * Names to look up pass through win32::SystemPath first, and folders the system reports come back
 * through win32::Narrow. Nothing is cached, so a call sees the current folder and environment as
 * they are then.
 */
#include "Paths.h"

#include <windows.h>

#include <cerrno>

#include "Win32Text.h"

namespace platform {

const char kFolderSeparator = '\\';

bool IsAbsolute(const std::string& path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return true;
  return path.size() >= 3 && path[1] == ':' && separator(path[2]) &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string CurrentFolder() {
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(length, L'\0');
  const DWORD written = length > 0 ? ::GetCurrentDirectoryW(length, folder.data()) : 0;
  if (written == 0 || written >= length) {
    errno = ENOENT;
    return {};
  }
  return win32::Narrow(folder.data(), static_cast<int>(written));
}

bool Exists(const std::string& path) {
  return ::GetFileAttributesW(win32::SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsMissing(const std::string& path) {
  if (::GetFileAttributesW(win32::SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::string HomeFolder() {
  const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
  // 0 is an unset variable, 1 an empty value's terminating zero.
  if (length <= 1) return {};
  std::wstring folder(length, L'\0');
  const DWORD written = ::GetEnvironmentVariableW(L"USERPROFILE", folder.data(), length);
  if (written == 0 || written >= length) return {};
  return win32::Narrow(folder.data(), static_cast<int>(written));
}

}  // namespace platform
