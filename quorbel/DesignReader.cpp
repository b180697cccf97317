#include "DesignReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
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

  // Reads up to `count` bytes into `into`; gives the number read (0 at the end) or -1.
  ssize_t ReadSome(char* into, size_t count) {
    ssize_t got;
    do {
      got = ::read(fd_, into, count);
    } while (got < 0 && errno == EINTR);
    return got;
  }

  // Appends up to `count` bytes to `into`; gives the number added (0 at the end) or -1.
  ssize_t ReadInto(std::string& into, size_t count) {
    size_t old_size = into.size();
    into.resize(old_size + count);
    ssize_t got = ReadSome(into.data() + old_size, count);
    into.resize(old_size + (got > 0 ? static_cast<size_t>(got) : 0));
    return got;
  }

 private:
  int fd_;
};

// The whole of an S-expression netlist. Anonymous memory comes zeroed, which gives the NUL the
// reader wants after the text, and a large buffer may be backed by huge pages, which makes loading
// a large netlist several times cheaper than faulting it in page by page.
class WholeText {
 public:
  WholeText() = default;
  ~WholeText() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
  }
  WholeText(const WholeText&) = delete;
  WholeText& operator=(const WholeText&) = delete;

  char* data() { return data_; }
  size_t size() const { return size_; }
  /// Room for the bytes after the text, keeping the final NUL.
  size_t room() const { return capacity_ - size_ - 1; }

  /// Makes room for at least `count` more bytes; false when memory runs out.
  bool Reserve(size_t count) {
    if (data_ != nullptr && count <= room()) return true;
    constexpr size_t kHugePage = size_t{2} << 20;
    constexpr size_t kPage = 4096;
    size_t capacity = std::max(size_ + count + 1, capacity_ * 2);
    capacity = (capacity + kPage - 1) / kPage * kPage;
    void* memory = data_ == nullptr
                       ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                       : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    if (memory == MAP_FAILED) return false;
    if (capacity >= 2 * kHugePage) ::madvise(memory, capacity, MADV_HUGEPAGE);  // a hint only
    data_ = static_cast<char*>(memory);
    capacity_ = capacity;
    return true;
  }

  void Append(std::string_view bytes) {
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void Grow(size_t count) { size_ += count; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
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

ReadError ReadDesignFile(const std::string& path, DesignBuilder& builder) {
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
    size_t expected = head.size() + kBlockSize;
    if (::fstat(file.fd(), &info) == 0 && static_cast<size_t>(info.st_size) >= head.size()) {
      expected = static_cast<size_t>(info.st_size) + 1;  // the extra byte sees the end at once
    }
    WholeText text;
    if (!text.Reserve(expected)) return Failure(path, "not enough memory to read the file");
    text.Append(head);
    for (;;) {
      if (text.room() == 0 && !text.Reserve(kBlockSize)) {
        return Failure(path, "not enough memory to read the file");
      }
      ssize_t got = file.ReadSome(text.data() + text.size(), text.room());
      if (got < 0) return CannotRead(path);
      if (got == 0) break;
      text.Grow(static_cast<size_t>(got));
    }
    return ReadSexprNetlist(text.data(), text.size(), path, builder);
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

}  // namespace

ReadError ReadDesign(const std::string& path, DesignBuilder& builder) {
  try {
    return ReadDesignFile(path, builder);
  } catch (const std::bad_alloc&) {
    return Failure(path, "not enough memory to read the file");
  }
}

}  // namespace quorbel
