#include "OwnDevices.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testing_support {
namespace {

// The memory devices of Linux: major number 1, and the minor number of each.
struct Node {
  const char* name;
  unsigned minor;
};
constexpr Node kNodes[] = {{"null", 3}, {"zero", 5}, {"full", 7}};

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// Whether the node at `path` behaves as the device it stands for; `why` says how it does not.
// A file system mounted nodev keeps its device nodes from being opened at all.
bool Behaves(const std::string& path, const char* name, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    why = Reason("cannot open a device node of its own at " + path);
    return false;
  }
  char byte = 'x';
  ssize_t done = 0;
  if (std::strcmp(name, "full") == 0) {
    done = ::write(fd, &byte, 1);
    if (done >= 0 || errno != ENOSPC) why = path + " takes writes, unlike a full device";
  } else if (std::strcmp(name, "null") == 0) {
    done = ::read(fd, &byte, 1);
    if (done != 0 || ::write(fd, &byte, 1) != 1) why = path + " is not an empty device";
  } else {
    done = ::read(fd, &byte, 1);
    if (done != 1 || byte != '\0') why = path + " does not read as zero bytes";
  }
  ::close(fd);
  return why.empty();
}

// Makes and tries the nodes in `folder`. `elsewhere` tells whether another file system might
// take them where this one did not: a missing privilege is missing everywhere.
bool MakeNodes(const TempDir& folder, std::string& why, bool& elsewhere) {
  for (const Node& node : kNodes) {
    const std::string path = folder.File(node.name);
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, node.minor)) != 0) {
      elsewhere = errno != EPERM;
      why = Reason("cannot make a device node (it needs the superuser or CAP_MKNOD)");
      return false;
    }
    if (!Behaves(path, node.name, why)) {
      elsewhere = true;
      return false;
    }
  }
  return true;
}

// Mounts a memory file system with `options` on `folder` (one that honours devices, which no
// nodev flag forbids), in a mount namespace of this process's own: nothing mounted there is
// seen by any process but this one and those it starts, and it all goes when they end.
bool MountPrivately(const std::string& folder, const char* options, std::string& why) {
  if (::unshare(CLONE_NEWNS) != 0) {
    why = Reason("cannot have a mount namespace of its own");
    return false;
  }
  // Until the mounts are private, one made here would show in the machine's namespace too.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    why = Reason("cannot make the mounts of its own namespace private");
    return false;
  }
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID, options) != 0) {
    why = Reason("cannot mount a file system of its own on " + folder);
    return false;
  }
  return true;
}

}  // namespace

OwnDevices::OwnDevices() {
  // The system's temporary folder, then the current one (a test's own folder in the build
  // tree), then a file system of this process's own where neither honours devices.
  std::string why;
  bool made = false;
  bool elsewhere = true;
  for (const char* base : {"", "."}) {
    folder_ = std::make_unique<TempDir>(base);
    made = MakeNodes(*folder_, why, elsewhere);
    if (made || !elsewhere) break;
    folder_.reset();
  }
  if (folder_ == nullptr) {
    folder_ = std::make_unique<TempDir>();
    std::string mount_why;
    if (MountPrivately(folder_->path(), "size=1m,mode=0700", mount_why)) {
      mounted_ = folder_->path();
      made = MakeNodes(*folder_, mount_why, elsewhere);
    }
    if (!made) why += "; " + mount_why;
  }
  if (!made) lack_ = why;
  if (::symlink("/proc/self/fd/1", StandardOutput().c_str()) != 0) {
    throw std::runtime_error(Reason("cannot make " + StandardOutput()));
  }
}

std::string OwnDevices::Replaced() const {
  std::string replaced;
  const auto note = [&replaced](const std::string& path, const struct stat& info) {
    const char* now = S_ISREG(info.st_mode)   ? "a regular file"
                      : S_ISLNK(info.st_mode) ? "a symbolic link"
                      : S_ISCHR(info.st_mode) ? "another device"
                                              : "something else";
    replaced += (replaced.empty() ? "" : "; ") + path + ": " + now;
  };
  struct stat info {};
  if (lack_.empty()) {
    for (const Node& node : kNodes) {
      const std::string path = folder_->File(node.name);
      if (::lstat(path.c_str(), &info) != 0) {
        replaced += (replaced.empty() ? "" : "; ") + Reason(path);
      } else if (!S_ISCHR(info.st_mode) || info.st_rdev != makedev(1, node.minor)) {
        note(path, info);
      }
    }
  }
  char target[64] = {};
  const std::string link = StandardOutput();
  if (::lstat(link.c_str(), &info) != 0) {
    replaced += (replaced.empty() ? "" : "; ") + Reason(link);
  } else if (!S_ISLNK(info.st_mode) || ::readlink(link.c_str(), target, sizeof target - 1) < 0 ||
             std::strcmp(target, "/proc/self/fd/1") != 0) {
    note(link, info);
  }
  return replaced;
}

OwnDevices::~OwnDevices() {
  // Detached, the file system and all on it go at once; the folder under it is empty.
  if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
  folder_.reset();
}

FullFileSystem::FullFileSystem(const std::string& folder) : folder_(folder) {
  // One page: the smallest room the file system keeps, which the first byte of a file takes.
  if (!MountPrivately(folder_, "size=4k,mode=0700", lack_)) folder_.clear();
}

FullFileSystem::~FullFileSystem() {
  if (!folder_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace testing_support
