#include "SexprFileText.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "FileReading.h"

namespace quorbel {

void SexprFileText::Restart(int64_t begin, int64_t end) {
  at_ = begin;
  end_ = end;
  size = 0;
  dropped = 0;
  error.clear();
  // A long record (the ground net of a large board) made the buffer as large as itself; the
  // new stretch keeps nothing of the old, so that memory goes back to the system, which the
  // design needs, rather than staying with this reader until the end.
  if (buffer_.capacity() > 16 * read_block_ && buffer_.Resize(4 * read_block_)) {
    data = buffer_.data();
  }
  if (data != nullptr) data[0] = '\0';
}

bool SexprFileText::Reserve(size_t count) {
  if (data != nullptr && count <= room()) return true;
  if (!buffer_.Resize(std::max(size + count + 1, buffer_.capacity() * 2))) return false;
  if (buffer_.capacity() >= 2 * kHugePageSize) {
    AdviseHugePages(buffer_.data(), buffer_.capacity());
  }
  data = buffer_.data();
  return true;
}

void SexprFileText::Append(std::string_view bytes) {
  std::memcpy(data + size, bytes.data(), bytes.size());
  size += bytes.size();
  data[size] = '\0';
}

bool SexprFileText::ReadMore(size_t keep_from) {
  dropped = 0;
  if (data == nullptr && !Reserve(read_block_)) {
    error = "not enough memory to read the file";
    return false;
  }
  if (Crowded() && keep_from > 0) {
    std::memmove(data, data + keep_from, size - keep_from);
    size -= keep_from;
    dropped = keep_from;
    Shrink();
  }
  // Growing whenever the bytes kept fill half the buffer bounds the bytes moved above by the
  // bytes read.
  if (Crowded() && !Reserve(std::max(read_block_, size))) {
    data[size] = '\0';
    error = "not enough memory to read the file";
    return false;
  }
  size_t wanted = std::min(room(), read_block_);
  if (at_ >= 0) wanted = static_cast<size_t>(std::min<int64_t>(end_ - at_, wanted));
  int64_t got = 0;
  if (wanted > 0) {
    got = at_ >= 0 ? platform::ReadAt(fd_, at_, data + size, wanted)
                   : platform::ReadSome(fd_, data + size, wanted);
  }
  const size_t added = got > 0 ? static_cast<size_t>(got) : 0;
  size += added;
  data[size] = '\0';
  if (got < 0) {
    error = "cannot read: " + platform::LastFailure();
    return false;
  }
  if (at_ >= 0) {
    at_ += static_cast<int64_t>(added);
    if (added == 0 && at_ < end_) {
      error = "cannot read: the file is shorter than it was";
      return false;
    }
  }
  return added > 0;
}

// Once a long record has been read, the buffer it needed goes back to the system, which the
// design is about to need. Where the system refuses, the larger buffer stays.
void SexprFileText::Shrink() {
  const size_t wanted = std::max(4 * size, 4 * read_block_) / kPageSize * kPageSize;
  if (buffer_.capacity() < 4 * wanted) return;
  buffer_.Resize(wanted);
}

}  // namespace quorbel
