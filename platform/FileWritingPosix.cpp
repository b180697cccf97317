#include "FileWriting.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "LinuxExtras.h"

namespace platform {
namespace {

// While it lives, a write beyond the file-size limit fails with EFBIG instead of killing the
// process with SIGXFSZ.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    restore_ = ::sigaction(SIGXFSZ, &ignore, &previous_) == 0;
  }
  ~FileSizeSignalIgnored() {
    if (restore_) ::sigaction(SIGXFSZ, &previous_, nullptr);
  }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
  bool restore_ = false;
};

}  // namespace

int WriteAll(int fd, const char* data, size_t size) noexcept {
  const FileSizeSignalIgnored file_size_signal;
  return WriteAllAsItIs(fd, data, size);
}

int WriteAllAsItIs(int fd, const char* data, size_t size) noexcept {
  while (size > 0) {
    const ssize_t done = ::write(fd, data, size);
    if (done < 0) {
      if (errno != EINTR) return errno;
      continue;
    }
    if (done == 0) return EIO;  // no progress and no reason: never spin on it
    data += done;
    size -= static_cast<size_t>(done);
  }
  return 0;
}

void StartWritingBack(int fd, int64_t offset, size_t size) noexcept {
  linux_extras::StartWriteback(fd, offset, size);
}

}  // namespace platform
