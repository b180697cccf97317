#include "NaturalOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The word may leave a pair undecided, but where it decides it must agree with natural order:
// otherwise a part's pins would come out of order with no test noticing. Texts as pin numbers
// are (short, grid arrays, pads), at the edges of the eight bytes, and random ones.
TEST(NaturalOrderWordTest, AgreesWithNaturalOrderWhereverItDecides) {
  std::vector<std::string> texts = {
      "", "0", "00", "1", "01", "2", "9", "10", "010", "99", "100", "144", "999", "1000",
      "A1", "A01", "A2", "A10", "AA1", "AB12", "AE40", "AF26", "B1", "Z9", "a1", "PAD", "EP",
      "SH1", "MP", "1a", "1b", "10a", "~", "-", "+", " ", "\xe9", "\x7f",
      "1234567", "12345678", "123456789", "1234567890", "00000001234567",
      "ABCDEFG", "ABCDEFGH", "ABCDEFGH1", "ABCDEFG1", "ABCDEF12", "ABCDEF1", "ABCDE123",
      "A123456789", "A1234567", "A12345678",
  };
  uint32_t seed = 2024;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const std::string alphabet = "0012345679AB.-_\xc3";
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const size_t length = (next() >> 16) % 12;
    for (size_t k = 0; k < length; ++k) text += alphabet[(next() >> 16) % alphabet.size()];
    texts.push_back(text);
  }
  std::vector<uint64_t> words;
  for (const std::string& text : texts) words.push_back(NaturalOrderWord(text));
  for (size_t a = 0; a < texts.size(); ++a) {
    for (size_t b = 0; b < texts.size(); ++b) {
      const int order = NaturalCompare(texts[a], texts[b]);
      if (words[a] == words[b]) continue;
      ASSERT_NE(order, 0) << "'" << texts[a] << "' and '" << texts[b]
                          << "' are equal but their words differ";
      ASSERT_EQ(words[a] < words[b], order < 0)
          << "'" << texts[a] << "' against '" << texts[b] << "'";
    }
  }
}

}  // namespace
}  // namespace quorbel
