#include "DesignReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "SexprReader.h"
#include "XmlReader.h"

namespace quorbel {
namespace {

constexpr size_t kBlockSize = 64 * 1024;

class File {
 public:
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Appends up to `count` bytes to `into`; gives the number added (0 at the end) or -1.
  ssize_t ReadInto(std::string& into, size_t count) {
    size_t old_size = into.size();
    into.resize(old_size + count);
    ssize_t got;
    do {
      got = ::read(fd_, into.data() + old_size, count);
    } while (got < 0 && errno == EINTR);
    into.resize(old_size + (got > 0 ? static_cast<size_t>(got) : 0));
    return got;
  }

 private:
  int fd_;
};

ReadError Failure(const std::string& path, std::string what) {
  ReadError error;
  error.file = path;
  error.what = std::move(what);
  return error;
}

ReadError CannotRead(const std::string& path) {
  return Failure(path, std::string("cannot read: ") + std::strerror(errno));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

ReadError ReadDesign(const std::string& path, DesignBuilder& builder) {
  File file(path);
  if (!file.is_open()) return CannotRead(path);

  // Read until the first byte that tells the dialect, past a UTF-8 byte order mark and blanks.
  std::string head;
  size_t first = 0;
  for (;;) {
    ssize_t got = file.ReadInto(head, kBlockSize);
    if (got < 0) return CannotRead(path);
    if (first == 0 && head.size() >= 3 && head.compare(0, 3, "\xEF\xBB\xBF") == 0) first = 3;
    while (first < head.size() && IsBlank(head[first])) ++first;
    if (first < head.size() || got == 0) break;
  }
  if (first >= head.size()) return Failure(path, "the file is empty");

  if (head[first] == '(') {
    struct stat info {};
    if (::fstat(file.fd(), &info) == 0 && info.st_size > 0) {
      head.reserve(static_cast<size_t>(info.st_size) + 1);
    }
    for (;;) {
      size_t room = head.capacity() > head.size() ? head.capacity() - head.size() : 0;
      ssize_t got = file.ReadInto(head, room >= kBlockSize ? room : kBlockSize);
      if (got < 0) return CannotRead(path);
      if (got == 0) break;
    }
    return ReadSexprNetlist(head, path, builder);
  }

  if (head[first] == '<') {
    XmlReader reader(path, builder);
    if (!reader.Parse(head, false)) return reader.error();
    std::string block;
    block.reserve(kBlockSize);
    for (;;) {
      block.clear();
      ssize_t got = file.ReadInto(block, kBlockSize);
      if (got < 0) return CannotRead(path);
      if (!reader.Parse(block, got == 0)) return reader.error();
      if (got == 0) return reader.error();
    }
  }

  ReadError error = Failure(path, "not a KiCad netlist (expected '(export' or '<export')");
  error.line = 1;
  error.column = 1;
  for (size_t k = 0; k < first; ++k) {
    if (head[k] == '\n') {
      ++error.line;
      error.column = 1;
    } else {
      ++error.column;
    }
  }
  return error;
}

}  // namespace quorbel
