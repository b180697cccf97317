#include "FileWriting.h"

#include <io.h>

#include <cerrno>

namespace platform {

// Windows has no file-size signal: a write the disk or a quota refuses fails with its errno.
int WriteAll(int fd, const char* data, size_t size) noexcept {
  return WriteAllAsItIs(fd, data, size);
}

int WriteAllAsItIs(int fd, const char* data, size_t size) noexcept {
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

// The system writes the file back on its own; the sync at the end waits for it.
void StartWritingBack(int, int64_t, size_t) noexcept {}

}  // namespace platform
