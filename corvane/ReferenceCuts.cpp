#include "ReferenceCuts.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

// Kept at most half full, so that a probe meets few other texts before a free slot.
constexpr size_t kFirstSlots = 1024;

// A hash of a fitted text, eight bytes at a time: the texts are a column wide, and a general
// string hash spent more on them than the table does.
uint32_t HashText(std::string_view text) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  uint64_t hash = text.size() * kMultiplier;
  uint64_t word = 0;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  if (at < text.size()) {
    word = 0;
    for (size_t k = at; k < text.size(); ++k) {
      word = word << 8 | static_cast<unsigned char>(text[k]);
    }
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  return static_cast<uint32_t>(hash >> 32);
}

}  // namespace

ReferenceCuts::ReferenceCuts() : slots_(kFirstSlots, 0) {}

bool ReferenceCuts::Shows(const Entry& entry, std::string_view fitted) const {
  return fitted.size() == entry.fitted_size &&
         fitted.substr(0, entry.kept) == Whole(entry).substr(0, entry.kept) &&
         fitted.find_first_not_of(' ', entry.kept) == std::string_view::npos;
}

void ReferenceCuts::Grow() {
  std::vector<uint32_t> slots(slots_.size() * 2, 0);
  const size_t mask = slots.size() - 1;
  for (uint32_t index = 0; index < entries_.size(); ++index) {
    size_t at = entries_[index].hash & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = index + 1;
  }
  slots_.swap(slots);
}

std::optional<std::string_view> ReferenceCuts::Note(std::string_view whole,
                                                    std::string_view fitted) {
  const uint32_t hash = HashText(fitted);
  const size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  for (; slots_[at] != 0; at = (at + 1) & mask) {
    const Entry& first = entries_[slots_[at] - 1];
    if (first.hash != hash || !Shows(first, fitted)) continue;
    const std::string_view first_whole = Whole(first);
    if (first_whole == whole || !named_.emplace(whole).second) return std::nullopt;
    return first_whole;
  }
  // The fitted text is the reference's first bytes and spaces, so only the reference is kept.
  slots_[at] = static_cast<uint32_t>(entries_.size() + 1);
  entries_.push_back({hash, static_cast<uint32_t>(texts_.size()),
                      static_cast<uint8_t>(whole.size()),
                      static_cast<uint8_t>(std::min(whole.size(), fitted.size())),
                      static_cast<uint8_t>(fitted.size())});
  texts_.append(whole);
  if (entries_.size() * 2 > slots_.size()) Grow();
  return std::nullopt;
}

}  // namespace corvane
