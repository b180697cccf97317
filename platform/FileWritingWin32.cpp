#include "FileWriting.h"

#include <io.h>
#include <windows.h>

#include <cerrno>

#include "Win32Text.h"

namespace platform {
namespace {

// The largest write asked of the system at once; WriteFile takes a 32-bit count.
constexpr size_t kMostAtOnce = 0x40000000;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Writes all of `size` bytes to `handle`: 0 or the errno.
int WriteHandle(HANDLE handle, const char* data, size_t size) noexcept {
  while (size > 0) {
    DWORD done = 0;
    const auto chunk = static_cast<DWORD>(size < kMostAtOnce ? size : kMostAtOnce);
    if (!::WriteFile(handle, data, chunk, &done, nullptr)) return win32::ErrnoOf(::GetLastError());
    if (done == 0) return EIO;  // no progress and no reason: never spin on it
    data += done;
    size -= done;
  }
  return 0;
}

// The text's characters to a console, which takes UTF-16 whatever its code page. In pieces cut
// where a character begins, through a buffer on the stack, since the crash flush writes through
// here too and may not allocate.
int WriteConsoleText(HANDLE console, const char* data, size_t size) noexcept {
  constexpr size_t kPiece = 4096;
  wchar_t wide[kPiece];
  while (size > 0) {
    size_t piece = size < kPiece ? size : kPiece;
    if (piece < size) {
      while (piece > 0 && (static_cast<unsigned char>(data[piece]) & 0xC0) == 0x80) --piece;
      if (piece == 0) piece = size < kPiece ? size : kPiece;  // no character begins: as it is
    }
    const int count = ::MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(piece), wide,
                                            static_cast<int>(kPiece));
    if (count <= 0) return win32::ErrnoOf(::GetLastError());
    const auto used = static_cast<size_t>(count);
    for (size_t written = 0; written < used;) {
      DWORD done = 0;
      if (!::WriteConsoleW(console, wide + written, static_cast<DWORD>(used - written), &done,
                           nullptr)) {
        return win32::ErrnoOf(::GetLastError());
      }
      if (done == 0) return EIO;
      written += done;
    }
    data += piece;
    size -= piece;
  }
  return 0;
}

}  // namespace

// Windows has no file-size signal: a write the disk or a quota refuses fails with its errno.
// The bytes go out as they are, in binary: the netlist's CR LF reach the file unchanged. To the
// handle itself, not through the C runtime's _write, which tells a pipe whose reader is gone
// (ERROR_NO_DATA) as "Invalid argument" where the system's own reason is a broken pipe.
int WriteAll(int fd, const char* data, size_t size) noexcept {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  return WriteHandle(handle, data, size);
}

// The session log's lines end in LF alone on Windows too, on the console, in a file or pipe
// that standard error is, and in a --log file, as the programs' other messages do (the standard
// streams are binary, PrepareStandardStreams): the log's bytes are then the same whichever
// build wrote them, so that a log that runs on both systems append to, one kept beside a
// project on a shared drive, keeps one kind of line end, and logs compare equal across the two
// builds. Every Windows that the programs run on shows such lines as lines: the console takes
// LF as a line end, and so has Notepad since Windows 10 1809. A console gets the characters
// through WriteConsoleW, so that the netlist's names show whatever the console's code page.
int WriteAllAsItIs(int fd, const char* data, size_t size) noexcept {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  DWORD mode = 0;
  if (::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode)) {
    return WriteConsoleText(handle, data, size);
  }
  return WriteHandle(handle, data, size);
}

// The system writes the file back on its own; the sync at the end waits for it.
void StartWritingBack(int, int64_t, size_t) noexcept {}

}  // namespace platform
