// The Dravel format module in-process, over the library's own session.

#include "DravelModule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "Declarations.h"
#include "TestSystem.h"

namespace {

using test_system::TestFolder;
using test_system::WriteFile;

// Builds the set from character codes, not from a second copy of the literal, so a wrong escape in
// the header shows. The comparison is of whole strings, so the order of the characters counts too.
TEST(DravelModule, LegalNameSetHoldsTheMarksDigitsAndLetters) {
  std::string expected;
  // The backslash, 0x5C, stands twice because the set itself holds it twice: 25 codes, 10 digits
  // and 52 letters make 87 characters.
  for (const int code : {0x7E, 0x60, 0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x5F, 0x2D,
                         0x2B, 0x3D, 0x5B, 0x5D, 0x7C, 0x5C, 0x5C, 0x27, 0x3A, 0x2F, 0x3E, 0x3C,
                         0x2E}) {
    expected += static_cast<char>(code);
  }
  for (char c = '0'; c <= '9'; ++c) expected += c;
  for (char c = 'a'; c <= 'z'; ++c) expected += c;
  for (char c = 'A'; c <= 'Z'; ++c) expected += c;
  EXPECT_EQ(expected.size(), 87u);
  EXPECT_EQ(std::string(dravel::kLegalNameSet), expected);
}

// Every pin number of one part, read through the library's part traversal.
TEST(DravelModule, ParsePinNumber) {
  // Keyed by the pin's text, so "10" and "0010" stay separate entries though both read as 10.
  // "99999999999" is given up at its tenth digit, where 9999999999 passes 2147483647.
  const std::map<std::string, int32_t> expected = {
      {"1", 1},           {"10", 10},          {"0010", 10},      {"2147483647", 2147483647},
      {"2147483648", 0},  {"99999999999", 0},  {"B2", 0},         {"-1", 0},
      {"+5", 0},          {"12 ", 0},          {"1.5", 0},
  };
  std::string design =
      "(export (version \"E\")\n"
      "  (components (comp (ref \"J1\") (value \"CONN\")))\n"
      "  (nets\n";
  int code = 0;
  // Each pin gets a net of its own, numbered in the map's text order, so "+5" lies on N1.
  for (const auto& [pin, value] : expected) {
    const std::string number = std::to_string(++code);
    design += "    (net (code \"" + number + "\") (name \"N" + number +
              "\") (node (ref \"J1\") (pin \"" + pin + "\")))\n";
  }
  design += "))\n";
  const TestFolder dir("dravel-module");
  ASSERT_FALSE(dir.path().empty());
  WriteFile(dir.File("pins.net"), design);

  ASSERT_EQ(quorbel::InitNetDLL(dir.File("pins.net").c_str(), dir.File("pins.out").c_str(),
                                nullptr, 0),
            0);
  dravel::BeginNetlist();
  std::map<std::string, int32_t> read;
  SymbolBuffer pin, legal, illegal;
  // The first name holds letters and marks that a digits-only set would reject, the second
  // parentheses that the legal set lacks.
  std::snprintf(legal, sizeof legal.text, "%s", "A/B.1");
  std::snprintf(illegal, sizeof illegal.text, "%s", "D(0)");
  // The part becomes current together with its first pin, so the loop reads before it moves on.
  ASSERT_EQ(quorbel::SetFirst("ALL"), 1);
  do {
    dravel::ParsePinNumber();
    quorbel::CopySymbol(4, pin);
    read[pin.text] = dravel::PinValue();
    SCOPED_TRACE(std::string("after pin '") + pin.text + "'");
    // The digits-only set of the pin test must not outlive it.
    EXPECT_EQ(quorbel::SymbolInCharSet(legal), 1);
    EXPECT_EQ(quorbel::SymbolInCharSet(illegal), 0);
  } while (quorbel::SetNext("NODES") == 1);
  quorbel::NetDLLCleanup();
  // Comparing whole maps also catches a pin that the traversal left out.
  EXPECT_EQ(read, expected);
}

}  // namespace
