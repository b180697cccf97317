#include "IdTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorbel {
namespace {

// Every id is found by its key and only by it, however the hashes collide and however far the
// table grew or was reserved: with distinct hashes, with a few hashes shared by many keys (long
// runs of probes that wrap around the end of the slots), and with one hash for every key.
TEST(IdTableTest, FindsEveryIdByItsKeyAsItGrows) {
  struct Case {
    const char* why;
    size_t count;
    uint64_t hashes;  // keys share hash (key % hashes); 0: every key its own, well spread
    size_t reserve;
  };
  const Case cases[] = {
      {"distinct hashes", 100000, 0, 0},
      {"distinct hashes, reserved up front", 100000, 0, 100000},
      {"seven hashes", 3000, 7, 0},
      {"one hash", 500, 1, 0},
      {"reserved for fewer than come", 5000, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Keys are the ids' places in `keys`, spaced so that absent keys lie between them.
    std::vector<uint64_t> keys;
    for (size_t i = 0; i < c.count; ++i) keys.push_back(3 * i + 1);
    const auto hash_of = [&c](uint64_t key) {
      return c.hashes == 0 ? MixHash(key) : key % c.hashes;
    };
    IdTable<> table;
    table.Reserve(c.reserve);
    for (size_t i = 0; i < c.count; ++i) {
      const uint64_t key = keys[i];
      const auto same = [&](const IdSlot& slot) { return keys[slot.id] == key; };
      ASSERT_EQ(kNone, table.Find(hash_of(key), same)) << key;
      table.Insert(hash_of(key), {.id = static_cast<Id>(i)});
    }
    EXPECT_EQ(c.count, table.size());
    for (size_t i = 0; i < c.count; ++i) {
      for (const uint64_t key : {keys[i], keys[i] + 1}) {
        table.Prefetch(hash_of(key));
        const Id found =
            table.Find(hash_of(key), [&](const IdSlot& slot) { return keys[slot.id] == key; });
        ASSERT_EQ(key == keys[i] ? static_cast<Id>(i) : kNone, found) << key;
      }
    }
  }
}

// A keyed slot gives its word of the key to the match, so a lookup need not leave the slot.
TEST(IdTableTest, KeyedSlotsKeepTheirKey) {
  IdTable<KeyedIdSlot, 1024> table;
  EXPECT_EQ(kNone, table.Find(5, [](const KeyedIdSlot&) { return true; }));
  table.Prefetch(5);  // on no slots at all
  for (uint64_t key = 0; key < 2000; ++key) {
    table.Insert(key / 4, {.id = static_cast<Id>(key + 100), .key = key});
  }
  for (uint64_t key = 0; key < 2000; ++key) {
    const auto same = [key](const KeyedIdSlot& slot) { return slot.key == key; };
    const Id found = table.Find(key / 4, same);
    ASSERT_EQ(static_cast<Id>(key + 100), found) << key;
  }
}

}  // namespace
}  // namespace quorbel
