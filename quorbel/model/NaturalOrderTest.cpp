#include "NaturalOrder.h"

#include <gtest/gtest.h>

#include <string>

namespace quorbel {
namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(NaturalCompareTest, OrdersDigitRunsByValueAndTheRestByByte) {
  const std::string million_nines(1000000, '9');
  struct Case {
    std::string a;
    std::string b;
    int expected;  // sign of NaturalCompare(a, b)
  };
  const Case cases[] = {
      {"R2", "R10", -1},
      {"R10", "R10", 0},
      {"", "", 0},
      {"", "R1", -1},
      {"R", "R1", -1},  // a prefix comes first
      {"R1", "R1A", -1},
      {"R007", "R7", 0},  // leading zeros do not change the value
      {"R0", "R00", 0},
      {"R007B", "R7A", 1},  // equal runs, then the rest decides
      {"R01", "R2", -1},
      {"U1.10", "U1.9", 1},
      {"9", "10", -1},
      {"10", "A", -1},     // a digit against a letter compares as bytes
      {"a", "B", 1},       // no case folding
      {"R\xe9", "Rz", 1},  // bytes above 127 are unsigned
      {"\x80", "\x7f", 1},
      {million_nines, "1" + std::string(1000000, '0'), -1},
      {"x" + million_nines + "y", "x" + std::string(5, '0') + million_nines + "y", 0},
      {million_nines + "8", million_nines + "9", -1},
      {"pin" + std::string(30, '1') + "2", "pin" + std::string(30, '1') + "1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.size() > 40 ? c.a.substr(0, 40) + "..." : c.a);
    SCOPED_TRACE(c.b.size() > 40 ? c.b.substr(0, 40) + "..." : c.b);
    EXPECT_EQ(Sign(NaturalCompare(c.a, c.b)), c.expected);
    EXPECT_EQ(Sign(NaturalCompare(c.b, c.a)), -c.expected);
  }
}

}  // namespace
}  // namespace quorbel
