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
  return ::GetFileAttributesW(win32::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace platform
