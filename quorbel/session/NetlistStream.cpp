#include "NetlistStream.h"

#include <errno.h>
#include <signal.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace quorbel {

namespace {

// Reads the umask without changing it, which umask(2) alone cannot do; the fallback sets it
// back at once.
mode_t CurrentUmask() {
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "Umask: %o", &mask) == 1) {
        found = true;
        break;
      }
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// The folder part of `path` and its last component, as the temporary file needs them.
void SplitPath(const std::string& path, std::string& folder, std::string& base) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    base = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
  }
}

// While it lives, a write beyond the file-size limit fails with EFBIG instead of killing the
// process with SIGXFSZ, so the run can report it and keep the older output.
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

NetlistStream::NetlistStream() = default;

NetlistStream::~NetlistStream() { Abandon(); }

bool NetlistStream::Create(const std::string& output, std::string& error) {
  Abandon();
  errno_ = 0;
  direct_ = false;
  target_ = output;

  // A symbolic link keeps pointing at the new file: the file it names is the one replaced.
  struct stat link_info {};
  if (::lstat(output.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    if (char* resolved = ::realpath(output.c_str(), nullptr)) {
      target_ = resolved;
      ::free(resolved);
    }
  }

  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      error = strerror(EISDIR);
      return false;
    }
    // A device or a pipe (/dev/stdout, a FIFO) is written in place: renaming over it would
    // replace the device node itself.
    direct_ = !S_ISREG(info.st_mode);
    mode_ = info.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode_ = 0666 & ~CurrentUmask();
  } else {
    error = strerror(errno);
    return false;
  }

  if (direct_) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  } else {
    std::string folder, base;
    SplitPath(target_, folder, base);
    // Keep the temporary name within the folder's name length limit.
    if (base.size() > 200) base.resize(200);
    temp_prefix_ = folder + "/." + base + ".";
    nameless_ = false;
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      // The file is named later through /proc; without it, a named file from the start.
      if (::access(("/proc/self/fd/" + std::to_string(fd_)).c_str(), F_OK) == 0) {
        nameless_ = true;
      } else {
        ::close(fd_);
        fd_ = -1;
      }
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      error = strerror(errno);
      return false;
    }
    if (fd_ < 0) {
      std::string pattern = temp_prefix_ + "XXXXXX";
      fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (fd_ >= 0) temp_path_ = pattern;
    }
  }
  if (fd_ < 0) {
    error = strerror(errno);
    return false;
  }
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBlockSize);
  used_ = 0;
  return true;
}

void NetlistStream::WriteSlow(std::string_view text) {
  if (fd_ < 0) return;
  if (text.size() <= kBlockSize - used_) {
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
    return;
  }
  Flush();
  if (text.size() >= kBlockSize) {
    WriteOut(text.data(), text.size());
  } else {
    text.copy(buffer_.get(), text.size());
    used_ = text.size();
  }
}

void NetlistStream::Flush() {
  if (fd_ < 0) return;
  WriteOut(buffer_.get(), used_);
  used_ = 0;
}

void NetlistStream::WriteOut(const char* data, size_t size) {
  const FileSizeSignalIgnored file_size_signal;
  while (size > 0 && errno_ == 0) {
    const ssize_t done = ::write(fd_, data, size);
    if (done < 0) {
      if (errno != EINTR) errno_ = errno;
      continue;
    }
    if (done == 0) {
      errno_ = EIO;  // no progress and no reason: never spin on it
      break;
    }
    data += done;
    size -= static_cast<size_t>(done);
  }
}

bool NetlistStream::Finish(std::string& error) {
  if (fd_ < 0) {
    error = strerror(EBADF);
    return false;
  }
  Flush();
  if (errno_ == 0 && !direct_ && ::fchmod(fd_, mode_) != 0) errno_ = errno;
  if (errno_ == 0 && nameless_) LinkTemporary();
  const int fd = fd_;
  fd_ = -1;
  used_ = kBlockSize;
  // Linux closes the descriptor even when close reports EINTR, so that is no failure.
  if (::close(fd) != 0 && errno != EINTR && errno_ == 0) errno_ = errno;
  if (errno_ == 0 && !direct_ && ::rename(temp_path_.c_str(), target_.c_str()) != 0) {
    errno_ = errno;
  }
  if (errno_ == 0) {
    temp_path_.clear();
    return true;
  }
  error = strerror(errno_);
  Abandon();
  return false;
}

void NetlistStream::LinkTemporary() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = temp_prefix_ + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_path_ = std::move(name);
      return;
    }
    if (errno != EEXIST) break;
  }
  errno_ = errno;
}

void NetlistStream::Abandon() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    temp_path_.clear();
  }
  used_ = kBlockSize;
}

}  // namespace quorbel
