#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PageMemory.h"

namespace quorbel {

/// Where a text lies in a TextArena: its offset and its length, 8 bytes where a view takes 16,
/// so that the records of a design, of which there are millions, stay small. The default one is
/// the empty text.
struct TextRef {
  uint32_t offset = 0;
  uint32_t size = 0;
};

/// Owns the texts of a design, one after another in one mapping, and hands out their offsets.
/// Since no one holds a pointer into it, the mapping may move as it grows: the kernel moves its
/// pages rather than copying them. It holds up to 4 GiB of text.
class TextArena {
 public:
  TextArena() = default;
  TextArena(TextArena&&) noexcept = default;
  TextArena& operator=(TextArena&&) noexcept = default;

  /// Makes room for `bytes` of texts in all up front, so that the mapping does not move while
  /// it fills; reserved room costs address space only, until it is written. False, with the
  /// arena as it was, where the system refuses.
  bool Reserve(size_t bytes);

  /// Copies `text` into the arena. Throws std::length_error where the arena would pass 4 GiB
  /// and std::bad_alloc where the system refuses more room.
  TextRef Store(std::string_view text);

  /// The text `text` names; valid until the arena grows.
  std::string_view View(TextRef text) const { return {buffer_.data() + text.offset, text.size}; }
  /// The bytes of a stored text, to be changed in place.
  char* Bytes(TextRef text) { return buffer_.data() + text.offset; }

  /// Whether `bytes` more fit in the room the arena has, so that storing them cannot move it.
  bool Fits(size_t bytes) const { return bytes <= buffer_.capacity() - used_; }
  /// The bytes stored so far.
  size_t size() const { return used_; }
  /// Every text stored so far, one after the other.
  std::string_view Contents() const { return {buffer_.data(), used_}; }
  /// The whole pages of the room reserved but not yet written, up to `bytes` from the start.
  PageRange PagesAhead(size_t bytes) const;
  /// Gives the pages of the room not written yet back to the system, such as pages faulted in
  /// ahead that no text reached; the room stays.
  void ReleaseUnusedPages();

 private:
  MappedBuffer buffer_;
  size_t used_ = 0;
};

}  // namespace quorbel
