/*
 * Appends text through plain POSIX calls, leaving the cause of a failure in errno.
 */
#include "FileAppend.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

int OpenToAppend(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

bool AppendToFile(const std::string& path, std::string_view text) {
  const int fd = OpenToAppend(path);
  if (fd < 0) return false;
  while (!text.empty()) {
    const ssize_t done = ::write(fd, text.data(), text.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // Saved first, since close may overwrite errno.
      const int saved = done < 0 ? errno : EIO;
      ::close(fd);
      errno = saved;
      return false;
    }
    // A short write is resumed: 4 of 10 bytes done leaves 6.
    text.remove_prefix(static_cast<size_t>(done));
  }
  // On EINTR Linux has already released the descriptor.
  return ::close(fd) == 0 || errno == EINTR;
}

}  // namespace platform
