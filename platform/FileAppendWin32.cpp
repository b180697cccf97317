#include "FileAppend.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "Win32Text.h"

namespace platform {
namespace {

// The largest write asked of the system at once; WriteFile takes a 32-bit count.
constexpr size_t kMostAtOnce = 0x40000000;

// `path` opened to append to, made where it is not there; INVALID_HANDLE_VALUE with errno set.
// Asking for FILE_APPEND_DATA without FILE_WRITE_DATA makes the system put every write at the
// file's end as one, which is what O_APPEND gives on POSIX, also where other programs append
// to it at the same time; they may read, append and rename it meanwhile. No security
// attributes: the handle is not inherited by programs started from here. A file with the
// read-only attribute is refused ("Permission denied").
HANDLE OpenAppending(const std::string& path) {
  const std::wstring wide = win32::SystemPath(path);
  if (wide.empty()) {
    errno = ENOENT;
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = ::CreateFileW(wide.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    // Windows refuses it itself, but wine run by root lets the write through: the attribute
    // is the user's word that the file is not to change, wherever the program runs.
    ::CloseHandle(handle);
    errno = EACCES;
    return INVALID_HANDLE_VALUE;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    // The system says "access denied" for a folder, where POSIX says "is a directory".
    errno = error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                    (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                ? EISDIR
                : win32::ErrnoOf(error);
  }
  return handle;
}

}  // namespace

// Binary, so that the bytes written are the file's bytes: the writer decides how its lines end.
int OpenToAppend(const std::string& path) {
  HANDLE handle = OpenAppending(path);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

bool AppendToFile(const std::string& path, std::string_view text) {
  HANDLE handle = OpenAppending(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  while (!text.empty()) {
    DWORD done = 0;
    const DWORD chunk =
        static_cast<DWORD>(text.size() < kMostAtOnce ? text.size() : kMostAtOnce);
    const bool wrote = ::WriteFile(handle, text.data(), chunk, &done, nullptr);
    if (!wrote || done == 0) {
      // A write that makes no progress and gives no reason is an input/output error.
      const int failure = wrote ? EIO : win32::ErrnoOf(::GetLastError());
      ::CloseHandle(handle);
      errno = failure;
      return false;
    }
    text.remove_prefix(done);
  }
  if (!::CloseHandle(handle)) {
    win32::SetErrnoFromLastError();
    return false;
  }
  return true;
}

}  // namespace platform
