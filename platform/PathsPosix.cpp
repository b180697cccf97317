/*
 * Answers from the path's text, the environment or a fresh system call, keeping nothing between
 * calls.
 */
#include "Paths.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

const char kFolderSeparator = '/';

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string CurrentFolder() {
  std::vector<char> path(4096);
  while (::getcwd(path.data(), path.size()) == nullptr) {
    // Only ERANGE means the buffer is too small: it doubles from 4096 to 8192 and on.
    if (errno != ERANGE) return {};
    path.resize(path.size() * 2);
  }
  return path.data();
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool IsMissing(const std::string& path) {
  // With EACCES both this and Exists are false.
  return ::access(path.c_str(), F_OK) != 0 && errno == ENOENT;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // A user without an entry can give 0 with `found` null; pw_dir points into `buffer`, so it is
  // returned as a copy.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

}  // namespace platform
