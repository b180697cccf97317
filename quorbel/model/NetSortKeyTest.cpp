#include "NetSortKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NaturalOrder.h"

namespace quorbel {
namespace {

// The sort key may leave a pair undecided, but where it decides it must agree with natural
// order: otherwise sorted nets would come out of order with no test noticing.
TEST(NetSortKeyTest, AgreesWithNaturalOrderWhereverItDecides) {
  std::vector<std::string> names = {
      "", "0", "00", "000", "1", "01", "001", "9", "10", "010", "99", "100",
      "123456789", "0123456789", "1234567890", "12345678901234567890", "99999999", "999999999",
      "a", "a0", "a00", "a0b", "a00b", "a1", "a01", "a2", "a10", "a9b", "a10b", "a:", "a/",
      "/", "/A", "/sheet1/DATA0", "/sheet1/DATA10", "/sheet10/DATA1", "/sheet2/DATA9",
      "BUS2", "BUS10", "BUS010", "GND", "GND1", "+3V3", "+5V", "N00012", "U00031",
      "abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwx1",
      "abcdefghijklmnopqrstuv12", "abcdefghijklmnopqrstuv123", "\xe9t\xe9", "\x7f", " ",
      "x12345678901234567890y", "x12345678901234567891y", "x000000000000000000001",
  };
  // Random names over a small alphabet rich in digits, so runs, zeros and ties are common.
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const std::string alphabet = "0012345679a/-_Z\xc3";
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    const size_t length = (next() >> 16) % 40;
    for (size_t k = 0; k < length; ++k) name += alphabet[(next() >> 16) % alphabet.size()];
    names.push_back(name);
  }
  std::vector<NetSortKey> keys;
  for (const std::string& name : names) keys.push_back(MakeNetSortKey(name, 0));
  for (size_t a = 0; a < names.size(); ++a) {
    for (size_t b = 0; b < names.size(); ++b) {
      if (keys[a].prefix == keys[b].prefix) continue;
      const bool key_before = keys[a].prefix < keys[b].prefix;
      const int order = NaturalCompare(names[a], names[b]);
      ASSERT_NE(order, 0) << "'" << names[a] << "' and '" << names[b]
                          << "' are equal but their keys differ";
      ASSERT_EQ(key_before, order < 0) << "'" << names[a] << "' against '" << names[b] << "'";
    }
  }
}

}  // namespace
}  // namespace quorbel
