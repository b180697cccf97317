#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PageMemory.h"
#include "SexprReader.h"

namespace quorbel {

/// An S-expression netlist as the reader takes it in from an open file: read a block at a time as
/// the reader needs it, into a buffer that holds only what the reader has yet to finish with.
/// Moving that remainder to the front of the buffer before each read keeps the buffer small, so
/// that the same memory, still in the cache, takes every block: the text and the design it turns
/// into never have to fit in memory side by side, and no page is faulted in and zeroed per block.
class SexprFileText final : public SexprInput {
 public:
  /// The text from the file's offset on, read as a stream, so that a pipe serves too.
  explicit SexprFileText(int fd) : fd_(fd) {}
  /// The bytes [begin, end) of the file, read at their offsets `read_block` at a time; the
  /// file's offset stays as it is, so several of these may read one file on several threads.
  SexprFileText(int fd, int64_t begin, int64_t end, size_t read_block = kReadBlock)
      : fd_(fd), at_(begin), end_(end), read_block_(read_block) {}
  SexprFileText(const SexprFileText&) = delete;
  SexprFileText& operator=(const SexprFileText&) = delete;

  /// Starts over with the bytes [begin, end) of the file, keeping the buffer for them unless a
  /// long record made it many blocks large.
  void Restart(int64_t begin, int64_t end);

  /// Makes room for at least `count` more bytes; false when memory runs out. Fresh bytes read
  /// as zero, which gives the NUL the reader wants after the text.
  bool Reserve(size_t count);

  /// Adds bytes already read from the file; Reserve must have made room for them.
  void Append(std::string_view bytes);

  bool ReadMore(size_t keep_from) override;

 private:
  // Large blocks cost few calls; the buffer holds at least two.
  static constexpr size_t kReadBlock = 256 * 1024;

  /// Room for the bytes after the text, keeping the final NUL.
  size_t room() const { return buffer_.capacity() - size - 1; }
  bool Crowded() const { return room() < read_block_ || size > buffer_.capacity() / 2; }
  void Shrink();

  const int fd_;
  int64_t at_ = -1;   // where the next block is read from; -1 reads on from the file's offset
  int64_t end_ = -1;  // where reading at offsets stops
  const size_t read_block_ = kReadBlock;
  MappedBuffer buffer_;
};

}  // namespace quorbel
