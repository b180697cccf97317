#include "NetlistStream.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "Cores.h"
#include "FileIdentity.h"

namespace quorbel {

namespace {

std::atomic<bool> nameless_allowed{true};
std::atomic<NetlistStream::Writer> writer_chosen{NetlistStream::Writer::kWhereCoresAllow};

// The kernel follows at most this many links in one path.
constexpr int kMostLinks = 40;

constexpr char kPlantedLink[] = "a symbolic link in a shared folder that another user owns";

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

// The folder part of `path`, and its last component.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Whether the link described by `link`, which stands in `folder`, is one the kernel would not
// follow under fs.protected_symlinks: in a sticky folder that every user may write, such as
// /tmp, a link that neither this user nor the folder's owner owns may have been planted by
// another user to make this one overwrite a file of its own. The rename that puts the output
// in place never follows the link itself, so the kernel's guard never comes into play and the
// rule must be kept here, whether or not the system turned it on.
bool IsPlantedLink(const struct stat& link, const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  const mode_t shared = S_ISVTX | S_IWOTH;
  return (info.st_mode & shared) == shared && link.st_uid != ::geteuid() &&
         link.st_uid != info.st_uid;
}

// Follows the symbolic links from `output`, one at a time as opening it would, and sets
// `target` to the file they lead to: the file a rename must replace. Where `output` is no link
// or the links lead to no file, `target` is `output` itself, which the rename then replaces as
// any name. False when a link on the way is a planted one. Each link's target is joined to the
// link's folder unresolved, so that the kernel follows any links within it under its own rules.
bool FollowLinks(const std::string& output, std::string& target) {
  target = output;
  std::string at = output;
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) return true;
    if (!S_ISLNK(info.st_mode)) {
      target = at;
      return true;
    }
    const std::string folder = FolderOf(at);
    if (IsPlantedLink(info, folder)) return false;
    char text[PATH_MAX];
    const ssize_t length = ::readlink(at.c_str(), text, sizeof text);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof text) return true;
    const std::string next(text, static_cast<size_t>(length));
    at = next.front() == '/' ? next : folder + "/" + next;
  }
  return true;  // a loop: opening the output reports it
}

}  // namespace

NetlistStream::NetlistStream() = default;

NetlistStream::~NetlistStream() { Abandon(); }

void NetlistStream::AllowNamelessForTesting(bool allowed) { nameless_allowed = allowed; }

void NetlistStream::UseWriterForTesting(Writer writer) { writer_chosen = writer; }

bool NetlistStream::Create(const std::string& output, std::string& error) {
  Abandon();
  errno_ = 0;
  direct_ = false;
  refused_ = false;

  // Whatever standard output is, a file included, it is written where it stands, as any
  // tool's output is: it is not this run's to replace, sync or give a mode.
  const bool standard_output = output == kStandardStream;
  struct stat info {};
  if (standard_output) {
    direct_ = true;
    target_ = output;
  } else if (!FollowLinks(output, target_)) {
    // A symbolic link keeps pointing at the new file: the file it names is the one replaced.
    refused_ = true;
    error = kPlantedLink;
    return false;
  } else if (::stat(target_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      error = strerror(EISDIR);
      return false;
    }
    // A device or a pipe (/dev/stdout, a FIFO) is written in place: renaming over it would
    // replace the device node itself.
    direct_ = !S_ISREG(info.st_mode);
    // The rename asks only for the folder's permission, so it would replace a file that this
    // user may not write; that file is refused as writing it in place would be.
    if (!direct_) {
      std::string why = platform::WhyNotWritable(target_);
      if (!why.empty()) {
        refused_ = true;
        error = std::move(why);
        return false;
      }
    }
    mode_ = info.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode_ = 0666 & ~CurrentUmask();
  } else {
    error = strerror(errno);
    return false;
  }

  if (standard_output) {
    fd_ = ::fcntl(1, F_DUPFD_CLOEXEC, 0);
  } else if (direct_) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  } else {
    folder_ = FolderOf(target_);
    std::string base = BaseOf(target_);
    // Keep the temporary name within the folder's name length limit.
    if (base.size() > 200) base.resize(200);
    temp_prefix_ = folder_ + "/." + base + ".";
    nameless_ = false;
    if (nameless_allowed) {
      fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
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
  // Not cleared: every byte is written before it is sent.
  if (!buffer_) buffer_.reset(new char[kBlockSize]);
  block_ = buffer_.get();
  used_ = 0;
  return true;
}

void NetlistStream::WriteSlow(std::string_view text) {
  if (fd_ < 0) return;
  // A text longer than the room left fills the block, and the blocks after it, in turn.
  while (text.size() > kBlockSize - used_) {
    const size_t room = kBlockSize - used_;
    std::memcpy(block_ + used_, text.data(), room);
    used_ = kBlockSize;
    text.remove_prefix(room);
    SendBlock(true);
  }
  std::memcpy(block_ + used_, text.data(), text.size());
  used_ += text.size();
}

bool NetlistStream::WantsWriter() const {
  switch (writer_chosen.load()) {
    case Writer::kCaller: return false;
    case Writer::kThread: return true;
    case Writer::kWhereCoresAllow: break;
  }
  // A device or a pipe is written the plain way, so that its blocks keep their order with the
  // session log's lines, which may share it.
  return !direct_ && UsableCores() >= 2;
}

void NetlistStream::SendBlock(bool full) {
  if (full && writer_ == nullptr && WantsWriter()) {
    try {
      writer_ = std::make_unique<BlockWriter>(fd_, kBlockSize, kRingBlocks);
    } catch (const std::system_error&) {
      // No thread to be had: the caller writes, as on one core.
    } catch (const std::bad_alloc&) {
    }
  }
  if (writer_ != nullptr) {
    if (block_ == buffer_.get()) {
      // The first block was filled before the thread started.
      char* next = writer_->Take();
      std::memcpy(next, block_, used_);
      block_ = next;
    }
    writer_->Hand(used_);
    if (errno_ == 0) errno_ = writer_->error();
    block_ = writer_->Take();
  } else {
    if (direct_ && before_direct_block_) before_direct_block_();
    if (errno_ == 0) errno_ = WriteBlock(fd_, block_, used_);
  }
  used_ = 0;
}

bool NetlistStream::Finish(std::string& error) {
  if (fd_ < 0) {
    error = strerror(EBADF);
    return false;
  }
  SendBlock(false);
  if (writer_ != nullptr) {
    const int written = writer_->Drain();
    if (errno_ == 0) errno_ = written;
    writer_.reset();
    block_ = buffer_.get();
  }
  if (errno_ == 0 && !direct_ && ::fchmod(fd_, mode_) != 0) errno_ = errno;
  // The data and the mode go to the disk before a name points at them: file systems may write
  // a rename first, and a power cut between the two would leave an empty or partial file under
  // the output's name.
  if (errno_ == 0 && !direct_ && ::fsync(fd_) != 0) errno_ = errno;
  if (errno_ == 0 && nameless_) LinkTemporary();
  const int fd = fd_;
  fd_ = -1;
  used_ = kBlockSize;
  // Linux closes the descriptor even when close reports EINTR, so that is no failure.
  if (::close(fd) != 0 && errno != EINTR && errno_ == 0) errno_ = errno;
  if (errno_ == 0 && !direct_) {
    if (::rename(temp_path_.c_str(), target_.c_str()) == 0) {
      temp_path_.clear();  // the name is the output's now
      SyncFolder();
    } else {
      errno_ = errno;
    }
  }
  if (errno_ == 0) return true;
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

void NetlistStream::SyncFolder() {
  // A folder this user may write but not read cannot be opened to be synced; its new entry
  // then reaches the disk when the system writes the folder back.
  const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  // EINVAL: the file system cannot sync a folder, so there is nothing more to be done.
  if (::fsync(folder) != 0 && errno != EINVAL) errno_ = errno;
  ::close(folder);
}

void NetlistStream::Abandon() noexcept {
  writer_.reset();  // before the file goes; blocks not yet written are dropped with it
  block_ = buffer_.get();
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
