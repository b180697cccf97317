#include "XmlFastPath.h"

#include <cstdint>
#include <exception>
#include <utility>

#include "FastXmlReader.h"
#include "FileReading.h"

namespace quorbel {
namespace {

// The blocks of the other readings: the fast path keeps only a token cut at a block's end
// across blocks, so the same small buffer, still in the cache, takes the whole file.
constexpr size_t kReadBlock = 64 * 1024;

}  // namespace

bool ReadXmlByFastPath(int fd, size_t size, DesignBuilder& builder) {
  try {
    DesignBuilder read;
    read.ExpectFileSize(size);
    FastXmlReader reader(read);
    for (int64_t at = 0;;) {
      char* const into = reader.Buffer(kReadBlock);
      const int64_t got = platform::ReadAt(fd, at, into, kReadBlock);
      if (got < 0) return false;
      at += got;
      if (!reader.ParseBuffer(static_cast<size_t>(got), got == 0)) return false;
      if (got == 0) break;
    }
    builder = std::move(read);
    return true;
  } catch (const std::exception&) {
    return false;  // out of memory: the ordinary reading will tell
  }
}

}  // namespace quorbel
