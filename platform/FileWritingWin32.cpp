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

// A log's text as Windows text: each LF that no CR comes before ends its line with CR LF. In
// pieces through a buffer on the stack, since the crash flush writes through here too and may
// not allocate.
int WriteWindowsText(HANDLE handle, const char* data, size_t size) noexcept {
  char out[8192];
  size_t used = 0;
  for (size_t i = 0; i < size; ++i) {
    if (used + 2 > sizeof out) {
      if (const int failure = WriteHandle(handle, out, used)) return failure;
      used = 0;
    }
    if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) out[used++] = '\r';
    out[used++] = data[i];
  }
  return WriteHandle(handle, out, used);
}

// The text's characters to a console, which takes UTF-16 whatever its code page, its lines
// ended as the other Windows text's are. In pieces cut where a character begins, through
// buffers on the stack.
int WriteConsoleText(HANDLE console, const char* data, size_t size) noexcept {
  constexpr size_t kPiece = 4096;
  wchar_t wide[kPiece];
  wchar_t out[2 * kPiece];
  bool after_cr = false;
  while (size > 0) {
    size_t piece = size < kPiece ? size : kPiece;
    if (piece < size) {
      while (piece > 0 && (static_cast<unsigned char>(data[piece]) & 0xC0) == 0x80) --piece;
      if (piece == 0) piece = size < kPiece ? size : kPiece;  // no character begins: as it is
    }
    const int count = ::MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(piece), wide,
                                            static_cast<int>(kPiece));
    if (count <= 0) return win32::ErrnoOf(::GetLastError());
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
      if (wide[i] == L'\n' && !after_cr) out[used++] = L'\r';
      after_cr = wide[i] == L'\r';
      out[used++] = wide[i];
    }
    for (size_t written = 0; written < used;) {
      DWORD done = 0;
      if (!::WriteConsoleW(console, out + written, static_cast<DWORD>(used - written), &done,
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
// The bytes go out as they are, in binary: the netlist's CR LF reach the file unchanged.
int WriteAll(int fd, const char* data, size_t size) noexcept {
  while (size > 0) {
    const unsigned chunk = size > 0x40000000 ? 0x40000000u : static_cast<unsigned>(size);
    const int done = ::_write(fd, data, chunk);
    if (done < 0) return errno;
    if (done == 0) return EIO;  // no progress and no reason: never spin on it
    data += done;
    size -= static_cast<size_t>(done);
  }
  return 0;
}

// The session log's lines end as Windows text does, CR LF, wherever they go: on the console,
// in a file or pipe that standard error is, and in a --log file, which a user may open in
// Notepad or another program that shows a bare LF as nothing; the programs' other text on the
// standard streams ends the same way (PrepareStandardStreams). A console gets the characters
// through WriteConsoleW, so that the netlist's names show whatever the console's code page.
int WriteAllAsItIs(int fd, const char* data, size_t size) noexcept {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  DWORD mode = 0;
  if (::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode)) {
    return WriteConsoleText(handle, data, size);
  }
  return WriteWindowsText(handle, data, size);
}

// The system writes the file back on its own; the sync at the end waits for it.
void StartWritingBack(int, int64_t, size_t) noexcept {}

}  // namespace platform
