#include "ProjectList.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <vector>

namespace quorbel {
namespace {

std::string CurrentFolder() {
  std::vector<char> path(4096);
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return {};
    path.resize(path.size() * 2);
  }
  return path.data();
}

// Whether the project list at `path` has `line` as one of its lines, read a block at a time so
// that a list of any size takes no more memory than one line of the length sought. `ends_open`
// tells whether the list ends without a line end. A missing list holds nothing; anything but a
// regular file is refused, since a device such as /dev/zero would never end.
bool ProjectListHolds(const std::string& path, std::string_view line, bool& holds,
                      bool& ends_open) {
  holds = false;
  ends_open = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int saved = S_ISREG(info.st_mode) ? errno : EINVAL;
    ::close(fd);
    errno = saved;
    return false;
  }
  std::string current;  // the line read so far, while it can still match
  bool too_long = false;
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return false;
    }
    if (got == 0) break;
    for (std::string_view rest(block, static_cast<size_t>(got)); !rest.empty();) {
      const size_t end = rest.find('\n');
      const std::string_view piece = rest.substr(0, end);
      if (!too_long && current.size() + piece.size() <= line.size() + 1) {
        current.append(piece);
      } else {
        too_long = true;
      }
      if (end == std::string_view::npos) break;
      std::string_view entry = current;
      if (!entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
      if (!too_long && entry == line) holds = true;
      current.clear();
      too_long = false;
      rest.remove_prefix(end + 1);
    }
    ends_open = block[got - 1] != '\n';
  }
  ::close(fd);
  std::string_view last = current;
  if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
  if (!too_long && !current.empty() && last == line) holds = true;
  return true;
}

bool AppendToFile(const std::string& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  while (!text.empty()) {
    const ssize_t done = ::write(fd, text.data(), text.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      const int saved = done < 0 ? errno : EIO;
      ::close(fd);
      errno = saved;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(done));
  }
  return ::close(fd) == 0 || errno == EINTR;
}

}  // namespace

bool AddToProjectList(const std::string& list, const std::string& output, std::string& error) {
  struct stat info {};
  if (output.empty() || ::stat(output.c_str(), &info) != 0) return true;
  std::string absolute = output;
  if (output.front() != '/') {
    const std::string folder = CurrentFolder();
    if (folder.empty()) {
      error = "cannot add '" + output + "' to project list '" + list + "': " + strerror(errno);
      return false;
    }
    absolute = folder + "/" + output;
  }
  absolute = std::filesystem::path(absolute).lexically_normal().string();
  if (absolute.find('\n') != std::string::npos) {
    error = "cannot add '" + output + "' to project list '" + list +
            "': its output holds a line break";
    return false;
  }
  bool holds = false;
  bool ends_open = false;
  if (!ProjectListHolds(list, absolute, holds, ends_open)) {
    const std::string why = errno == EINVAL ? "it is not a regular file" : strerror(errno);
    error = "cannot read project list '" + list + "': " + why;
    return false;
  }
  if (holds) return true;
  std::string entry;
  if (ends_open) entry += '\n';
  entry += absolute;
  entry += '\n';
  if (!AppendToFile(list, entry)) {
    error = "cannot add '" + output + "' to project list '" + list + "': " + strerror(errno);
    return false;
  }
  return true;
}

}  // namespace quorbel
