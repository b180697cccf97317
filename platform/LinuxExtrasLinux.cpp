#include "LinuxExtras.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// The thread sanitizer does not see mremap: the pages that it gives back keep the accesses of
// their last owner in the sanitizer's books, and when the kernel hands them to a buffer of
// another thread, that thread's first writes are taken for a race. Under the sanitizer a mapping
// is resized the plain way, by a fresh mapping, a copy and munmap, which it sees.
#if defined(__SANITIZE_THREAD__)
#define PLATFORM_SEES_NO_MREMAP 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PLATFORM_SEES_NO_MREMAP 1
#endif
#endif

namespace platform::linux_extras {

bool AffinityCount(unsigned& count) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return false;
  count = static_cast<unsigned>(CPU_COUNT(&set));
  return true;
}

bool AdviseHugePages(void* pages, size_t bytes) {
  return ::madvise(pages, bytes, MADV_HUGEPAGE) == 0;
}

bool PopulateWrite(void* pages, size_t bytes) {
  return ::madvise(pages, bytes, MADV_POPULATE_WRITE) == 0;
}

bool DiscardPages(void* pages, size_t bytes) {
  return ::madvise(pages, bytes, MADV_DONTNEED) == 0;
}

Remapped Resize(void*& pages, size_t old_bytes, size_t new_bytes) {
#if defined(PLATFORM_SEES_NO_MREMAP)
  (void)pages;
  (void)old_bytes;
  (void)new_bytes;
  return Remapped::kNotHere;
#else
  void* moved =
      ::mremap(pages, old_bytes, new_bytes, new_bytes > old_bytes ? MREMAP_MAYMOVE : 0);
  if (moved == MAP_FAILED) return Remapped::kFailed;
  pages = moved;
  return Remapped::kDone;
#endif
}

bool ExecutablePath(std::string& path) {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      path.assign(buffer.data(), static_cast<size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

int OpenNamelessTemporary(const std::string& folder, int& failure) {
  failure = 0;
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Not failures: a file system or a kernel that cannot make a file without a name.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) failure = errno;
    return -1;
  }
  // The file is named later through /proc; without it, a named file from the start.
  if (::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int NameNamelessTemporary(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                           : errno;
}

bool StartWriteback(int fd, int64_t offset, size_t size) {
  return ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(size),
                           SYNC_FILE_RANGE_WRITE) == 0;
}

bool CurrentUmask(unsigned& mask) {
  FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return false;
  char line[256];
  bool found = false;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "Umask: %o", &mask) == 1) {
      found = true;
      break;
    }
  }
  std::fclose(status);
  return found;
}

}  // namespace platform::linux_extras
