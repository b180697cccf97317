#include "DurableReplace.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <utility>

#include "FileIdentity.h"
#include "LinuxExtras.h"

namespace platform {

namespace {

std::atomic<bool> nameless_allowed{true};

// The kernel follows at most this many links in one path.
constexpr int kMostLinks = 40;

constexpr char kPlantedLink[] = "a symbolic link in a shared folder that another user owns";

// Reads the umask without changing it, which umask(2) alone cannot do; the fallback sets it
// back at once.
mode_t CurrentUmask() {
  unsigned mask = 0;
  if (linux_extras::CurrentUmask(mask)) return static_cast<mode_t>(mask);
  const mode_t old = ::umask(022);
  ::umask(old);
  return old;
}

// The folder part of `path`, and its last component.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Whether the link described by `link`, which stands in `folder`, is one Linux would not
// follow under fs.protected_symlinks: in a sticky folder that every user may write, such as
// /tmp, a link that neither this user nor the folder's owner owns may have been planted by
// another user to make this one overwrite a file of its own. The rename that puts the output
// in place never follows the link itself, so no kernel's guard comes into play and the rule
// must be kept here, on every system, whether or not it has such a guard or turned it on.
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

DurableReplace::~DurableReplace() { Abandon(); }

void DurableReplace::AllowNamelessForTesting(bool allowed) { nameless_allowed = allowed; }

bool DurableReplace::CreateForStandardOutput(std::string& error) {
  Abandon();
  refused_ = false;
  in_place_ = true;
  target_ = "-";
  fd_ = ::fcntl(1, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) {
    error = strerror(errno);
    return false;
  }
  return true;
}

bool DurableReplace::Create(const std::string& output, std::string& error) {
  Abandon();
  in_place_ = false;
  refused_ = false;

  struct stat info {};
  if (!FollowLinks(output, target_)) {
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
    in_place_ = !S_ISREG(info.st_mode);
    // The rename asks only for the folder's permission, so it would replace a file that this
    // user may not write; that file is refused as writing it in place would be.
    if (!in_place_) {
      std::string why = WhyNotWritable(target_);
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

  if (in_place_) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  } else {
    folder_ = FolderOf(target_);
    std::string base = BaseOf(target_);
    // Keep the temporary name within the folder's name length limit.
    if (base.size() > 200) base.resize(200);
    temp_prefix_ = folder_ + "/." + base + ".";
    nameless_ = false;
    if (nameless_allowed) {
      int failure = 0;
      fd_ = linux_extras::OpenNamelessTemporary(folder_, failure);
      if (fd_ >= 0) {
        nameless_ = true;
      } else if (failure != 0) {
        error = strerror(failure);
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
  return true;
}

int DurableReplace::Finish(int written) {
  int failure = written;
  if (fd_ < 0) return failure != 0 ? failure : EBADF;
  if (failure == 0 && !in_place_ && ::fchmod(fd_, mode_) != 0) failure = errno;
  // The data and the mode go to the disk before a name points at them: file systems may write
  // a rename first, and a power cut between the two would leave an empty or partial file under
  // the output's name.
  if (failure == 0 && !in_place_ && ::fsync(fd_) != 0) failure = errno;
  if (failure == 0 && nameless_) failure = NameTemporary();
  const int fd = fd_;
  fd_ = -1;
  // Linux closes the descriptor even when close reports EINTR, so that is no failure.
  if (::close(fd) != 0 && errno != EINTR && failure == 0) failure = errno;
  if (failure == 0 && !in_place_) {
    if (::rename(temp_path_.c_str(), target_.c_str()) == 0) {
      temp_path_.clear();  // the name is the output's now
      failure = SyncFolder();
    } else {
      failure = errno;
    }
  }
  if (failure != 0) Abandon();
  return failure;
}

int DurableReplace::NameTemporary() {
  int failure = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = temp_prefix_ + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    failure = linux_extras::NameNamelessTemporary(fd_, name);
    if (failure == 0) {
      temp_path_ = std::move(name);
      return 0;
    }
    if (failure != EEXIST) break;
  }
  return failure;
}

int DurableReplace::SyncFolder() {
  // A folder this user may write but not read cannot be opened to be synced; its new entry
  // then reaches the disk when the system writes the folder back.
  const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return 0;
  int failure = 0;
  // EINVAL: the file system cannot sync a folder, so there is nothing more to be done.
  if (::fsync(folder) != 0 && errno != EINVAL) failure = errno;
  ::close(folder);
  return failure;
}

void DurableReplace::Abandon() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

}  // namespace platform
