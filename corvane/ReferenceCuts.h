#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace corvane {

/// The references of the component list as their column shows them, to find two different
/// parts whose references the cut makes one text. Each fitted text keeps the first reference
/// that showed it; a later, different one is named beside that one, once. So k references of
/// one cut give k - 1 pairs, which name them all, where every pair would give k(k - 1)/2.
/// Every part notes its reference, so the texts go into one arena and an open-addressing
/// table over it: a reference that meets no other allocates nothing of its own.
class ReferenceCuts {
 public:
  ReferenceCuts();

  /// Notes that the reference `whole` is shown as `fitted`: `whole` cut, or filled with
  /// spaces, as fitting makes it. The first reference shown the same when it differs from
  /// `whole` and `whole` was not named beside it before; else none. The text stays valid until
  /// the next call.
  std::optional<std::string_view> Note(std::string_view whole, std::string_view fitted);

 private:
  /// A reference and what its column shows: the first `kept` bytes of the reference and
  /// spaces up to `fitted_size` bytes. A reference and its fitted text are at most 255 bytes.
  struct Entry {
    uint32_t hash;
    uint32_t at;  ///< of the reference in texts_
    uint8_t size;
    uint8_t kept;
    uint8_t fitted_size;
  };

  std::string_view Whole(const Entry& entry) const {
    return std::string_view(texts_).substr(entry.at, entry.size);
  }
  /// Whether `fitted` is what the column showed of the entry's reference.
  bool Shows(const Entry& entry, std::string_view fitted) const;
  void Grow();

  std::string texts_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  ///< an entry's index + 1; 0 is free. A power of two long.
  std::unordered_set<std::string> named_;  ///< the later references already named
};

}  // namespace corvane
