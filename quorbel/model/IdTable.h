#pragma once

#include <cstddef>
#include <cstdint>

#include "Design.h"
#include "PageMemory.h"

namespace quorbel {

/// The finalizer of splitmix64: every bit of `x` reaches every bit of the result, so that keys
/// alike in their low bits still spread over an IdTable.
inline uint64_t MixHash(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

/// A slot of an IdTable: 32 bits of the key's hash and the id, 8 bytes.
struct IdSlot {
  uint32_t tag = 0;
  Id id = kNone;
};

/// A slot that also holds a word of the key itself (a short text packed into it), so that most
/// lookups compare keys in the slot instead of fetching each key from where its owner keeps it.
struct KeyedIdSlot {
  uint32_t tag = 0;
  Id id = kNone;
  uint64_t key = 0;
};

/// A set of dense ids by their keys: a hash table by open addressing with linear probing. The
/// keys stay where their owner keeps them (views into the arena); a slot holds only the id and
/// 32 bits of hash (and in a KeyedIdSlot one word of the key), which is what lets millions of
/// keys be looked up without a node per entry. The table is kept at most 70 % full, doubles from
/// `kFirstSlots` slots as it fills, and lives in one MappedArray. Ids are never removed.
///
/// A slot keeps the complement of its id, so that an empty slot is all zero bits: a table made
/// or reserved is fresh memory that the kernel clears as it is first touched, with nothing
/// written to it up front, and room reserved that no key reaches costs nothing.
///
/// A hash is taken as it is given: its low 32 bits place the id and tell keys apart, so they
/// must be well spread, as MixHash makes them. The caller mixes once per key, where a lookup may
/// use the hash three times (Prefetch, Find, Insert).
template <class Slot = IdSlot, size_t kFirstSlots = 16>
class IdTable {
  static_assert((kFirstSlots & (kFirstSlots - 1)) == 0, "slot counts are powers of two");

 public:
  /// The id of the first slot under `hash` for which `match(slot)` holds, or kNone.
  template <class Match>
  Id Find(uint64_t hash, Match&& match) const {
    if (slots_.empty()) return kNone;
    const uint32_t tag = Tag(hash);
    const size_t mask = slots_.size() - 1;
    for (size_t at = tag & mask;; at = (at + 1) & mask) {
      const Slot& kept = slots_[at];
      if (kept.id == kEmpty) return kNone;
      if (kept.tag != tag) continue;
      Slot slot = kept;
      slot.id = ~kept.id;
      if (match(static_cast<const Slot&>(slot))) return slot.id;
    }
  }

  /// Starts fetching the slot where a lookup of `hash` begins (a prefetch), so that a lookup a
  /// little later need not wait for memory.
  void Prefetch(uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Tag(hash) & (slots_.size() - 1)]);
  }

  /// Makes room for `count` ids at once, sparing the rehashing of growing towards them.
  void Reserve(size_t count) {
    size_t slots = kFirstSlots;
    while (count * 10 > slots * 7) slots *= 2;
    if (slots_.size() < slots) Rehash(slots);
  }

  /// Adds `slot` (its tag is set here) under `hash`; the caller has made sure that its key is
  /// not there yet.
  void Insert(uint64_t hash, Slot slot) {
    if ((count_ + 1) * 10 > slots_.size() * 7) {
      Rehash(slots_.empty() ? kFirstSlots : slots_.size() * 2);
    }
    slot.tag = Tag(hash);
    slot.id = ~slot.id;
    Place(slot);
    ++count_;
  }

  size_t size() const { return count_; }

 private:
  static constexpr Id kEmpty = ~kNone;  // the complement of no id: 0
  static_assert(kEmpty == 0);

  static uint32_t Tag(uint64_t hash) { return static_cast<uint32_t>(hash); }

  /// Puts `slot`, its id complemented already, in the first empty slot from its tag on.
  void Place(const Slot& slot) {
    const size_t mask = slots_.size() - 1;
    size_t at = slot.tag & mask;
    while (slots_[at].id != kEmpty) at = (at + 1) & mask;
    slots_[at] = slot;
  }

  /// Moves every id into a table of `slots` slots. Out of line, so that Insert, which every
  /// new id goes through, stays small enough to inline.
  [[gnu::noinline]] void Rehash(size_t slots) {
    MappedArray<Slot> old = std::move(slots_);
    slots_ = MappedArray<Slot>::Zeroed(slots);
    for (const Slot& slot : old) {
      if (slot.id != kEmpty) Place(slot);
    }
  }

  MappedArray<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace quorbel
