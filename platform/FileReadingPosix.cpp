/*
 * Wraps the POSIX calls that open, read and classify files, passing plain descriptors in and out.
 * Failures travel through errno, which each thread has to itself, so LastFailure and
 * LastFailureIsNotFound must be asked before another call on that thread overwrites it.
 */
#include "FileReading.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int OpenToRead(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

int OpenToReadWithoutWaiting(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// The duplicate shares its file position with descriptor 0, so reading through one moves both.
int DuplicateStandardInput() { return ::fcntl(0, F_DUPFD_CLOEXEC, 0); }

void CloseFile(int fd) noexcept { ::close(fd); }

int64_t ReadSome(int fd, char* into, size_t count) {
  ssize_t got;
  // EINTR means nothing was transferred yet, so repeating loses no bytes. A short count is
  // returned as it is.
  do {
    got = ::read(fd, into, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

int64_t ReadAt(int fd, int64_t offset, char* into, size_t count) {
  ssize_t got;
  do {
    got = ::pread(fd, into, count, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got;
}

bool IsRegularFileAtStart(int fd, int64_t& size) {
  struct stat info {};
  // A file with one byte already read stands at position 1 and is refused; size is then left
  // untouched.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::lseek(fd, 0, SEEK_CUR) != 0) {
    return false;
  }
  size = static_cast<int64_t>(info.st_size);
  return true;
}

namespace {

FileKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kPipe;
  return FileKind::kOther;
}

}  // namespace

bool KindOf(const std::string& path, FileKind& kind) {
  struct stat info {};
  // stat does not open the file, so a FIFO without a writer cannot block here.
  if (::stat(path.c_str(), &info) != 0) return false;
  kind = KindOfMode(info.st_mode);
  return true;
}

bool KindOfStandardInput(FileKind& kind) {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) return false;
  kind = KindOfMode(info.st_mode);
  return true;
}

bool LastFailureIsNotFound() { return errno == ENOENT; }

std::string LastFailure() { return ::strerror(errno); }

}  // namespace platform
