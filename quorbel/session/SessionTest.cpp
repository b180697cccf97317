#include "Session.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Paths.h"
#include "SessionTestFixture.h"
#include "quorbel.h"

namespace quorbel {
namespace {

using namespace session_testing;

// The name the program's messages give it: this test program's, without a folder or an
// extension, on every system.
const std::string kProgram = QUORBEL_TEST_PROGRAM_NAME;

// `path` as the system writes a path of its own: with a backslash between names on Windows.
std::string InSystemForm(std::string path) {
  std::replace(path.begin(), path.end(), '/', platform::kFolderSeparator);
  return path;
}

TEST(BufferTextTest, NeverReadsOrWritesPast255Characters) {
  Session session(-1);
  const std::string a255(255, 'a'), a256(256, 'a'), a1000(1000, 'a');
  // Buffers longer than any text, so an overrun would show as a wrong result, not a crash.
  auto buffer = [](const std::string& text) {
    std::vector<char> b(std::max<size_t>(text.size() + 1, 1100), '\0');
    std::memcpy(b.data(), text.data(), text.size());
    return b;
  };

  struct PadCase {
    std::string text;
    int32_t width;
    std::string expected;
  };
  const PadCase pads[] = {
      {"abc", 5, "abc  "},
      {"abcdef", 3, "abc"},
      {"abc", 0, ""},
      {"abc", -4, ""},
      {"", 255, std::string(255, ' ')},
      {"x", 1000, "x" + std::string(254, ' ')},
      {a1000, 10, std::string(10, 'a')},
      {a256, 256, a255},
      {a1000, 1000, a255},
  };
  for (const PadCase& c : pads) {
    SCOPED_TRACE("PadSpaces of " + std::to_string(c.text.size()) + " to " +
                 std::to_string(c.width));
    std::vector<char> b = buffer(c.text);
    EXPECT_EQ(static_cast<int32_t>(c.expected.size()), session.PadSpaces(b.data(), c.width));
    EXPECT_EQ(c.expected, std::string(b.data()));
  }

  struct CharCase {
    std::string text;
    int32_t position;
    int32_t length;  // CLen
    int32_t code;    // GetSymbolChar
  };
  const CharCase chars[] = {
      {"", 0, 0, 0},
      {"abc", 0, 3, 'a'},
      {"abc", 3, 3, 0},
      {"abc", -1, 3, 0},
      {"\xe9", 0, 1, 0xe9},
      {a255, 254, 255, 'a'},
      {a256, 255, 255, 0},
      {a1000, 999, 255, 0},
  };
  for (const CharCase& c : chars) {
    SCOPED_TRACE("text of " + std::to_string(c.text.size()) + " at " +
                 std::to_string(c.position));
    const std::vector<char> b = buffer(c.text);
    EXPECT_EQ(c.length, Session::CLen(b.data()));
    EXPECT_EQ(c.code, Session::GetSymbolChar(c.position, b.data()));
  }
}

// A text that is valid UTF-8 is fitted and measured in characters, and cut only between
// them; any other text is fitted and measured in bytes, exactly as an 8-bit text always was,
// whatever part of it is valid.
TEST(BufferTextTest, FittingCountsTheCharactersOfAUtf8Text) {
  Session session(-1);
  const std::string cyrillic = "\xd0\xba";               // к, 2 bytes
  const std::string han = "\xe5\x8f\x91";                // 发, 3 bytes
  auto repeat = [](const std::string& text, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += text;
    return out;
  };
  auto buffer = [](const std::string& text) {
    std::vector<char> b(std::max<size_t>(text.size() + 1, 1100), '\0');
    std::memcpy(b.data(), text.data(), text.size());
    return b;
  };

  struct PadCase {
    const char* why;
    std::string text;
    int32_t width;
    std::string expected;
    int32_t characters;  // PadSpaces's result
  };
  const PadCase pads[] = {
      {"Cyrillic, filled", "\xd0\xba\xd1\x80\xd0\xb0\xd1\x81\xd0\xbd\xd1\x8b\xd0\xb9", 9,
       "\xd0\xba\xd1\x80\xd0\xb0\xd1\x81\xd0\xbd\xd1\x8b\xd0\xb9  ", 9},
      {"Cyrillic, cut", "\xd0\xba\xd1\x80\xd0\xb0\xd1\x81\xd0\xbd\xd1\x8b\xd0\xb9", 3,
       "\xd0\xba\xd1\x80\xd0\xb0", 3},
      {"CJK, cut", "\xe5\x8f\x91\xe5\x85\x89\xe4\xba\x8c\xe6\x9e\x81\xe7\xae\xa1", 3,
       "\xe5\x8f\x91\xe5\x85\x89\xe4\xba\x8c", 3},
      {"CJK, filled", "\xe5\x8f\x91\xe5\x85\x89", 4, "\xe5\x8f\x91\xe5\x85\x89  ", 4},
      {"accented, cut", "R\xc3\xa9sistance", 9, "R\xc3\xa9sistanc", 9},
      {"mixed: CJK, a space, Cyrillic and digits",
       "\xe5\x8f\x91\xe5\x85\x89 \xd0\xba" "1\xd0\x9e\xd0\xbc", 9,
       "\xe5\x8f\x91\xe5\x85\x89 \xd0\xba" "1\xd0\x9e\xd0\xbc  ", 9},
      {"a cut that would fall inside a character", "a\xc3\xa9z", 2, "a\xc3\xa9", 2},
      {"four-byte character", "\xf0\x9f\x98\x80x", 1, "\xf0\x9f\x98\x80", 1},
      {"width 0", cyrillic, 0, "", 0},
      {"ASCII up to the cut, UTF-8 after it", "abcdefghi" + cyrillic, 9, "abcdefghi", 9},
      {"ASCII up to the cut, a stray byte after it", "abcdefghi\xff", 9, "abcdefghi", 9},
      {"lone continuation byte: bytes", "\x80" "abc", 2, "\x80" "a", 2},
      {"sequence cut short: bytes", "ab\xd0", 5, "ab\xd0  ", 5},
      {"overlong form: bytes", "\xc0\xaf" "xyz", 1, "\xc0", 1},
      {"surrogate: bytes", "\xed\xa0\x80z", 1, "\xed", 1},
      {"above U+10FFFF: bytes", "\xf4\x90\x80\x80", 2, "\xf4\x90", 2},
      {"a stray byte after the cut makes the whole text bytes", cyrillic + cyrillic + "\xff", 1,
       "\xd0", 1},
      {"an 8-bit text filled in bytes", "abc\xc3\xa9\xff", 9, "abc\xc3\xa9\xff   ", 9},
      {"254 bytes of Cyrillic and one space fill the buffer", repeat(cyrillic, 127), 255,
       repeat(cyrillic, 127) + " ", 128},
      {"200 characters take more than 255 bytes: as many as fit", repeat(cyrillic, 100), 200,
       repeat(cyrillic, 100) + std::string(55, ' '), 155},
      {"a buffer of CJK holds 85 characters and no room for spaces", repeat(han, 100), 100,
       repeat(han, 85), 85},
      {"CJK cut at 30 characters, 90 bytes", repeat(han, 85), 30, repeat(han, 30), 30},
  };
  for (const PadCase& c : pads) {
    SCOPED_TRACE(std::string("PadSpaces: ") + c.why);
    std::vector<char> b = buffer(c.text);
    EXPECT_EQ(c.characters, session.PadSpaces(b.data(), c.width));
    EXPECT_EQ(c.expected, std::string(b.data()));
    EXPECT_LE(std::strlen(b.data()), kSymbolBufferText);
  }

  struct LengthCase {
    const char* why;
    std::string text;
    int32_t length;
  };
  const LengthCase lengths[] = {
      {"Cyrillic", "1\xd0\xba\xd0\x9e\xd0\xbc", 4},
      {"CJK", "\xe5\x8f\x91\xe5\x85\x89", 2},
      {"accented, ASCII runs around it", "abcdefgh\xc3\xa9" "abcdefgh", 17},
      {"lone continuation byte", "a\x80", 2},
      {"sequence cut short", "\xe5\x8f", 2},
      {"a stray byte after UTF-8", cyrillic + "\xff", 3},
      {"a buffer of 127 Cyrillic characters and an ASCII one", repeat(cyrillic, 127) + "a", 128},
      {"the buffer's 255 bytes only, whatever follows", repeat(han, 90), 85},
  };
  for (const LengthCase& c : lengths) {
    SCOPED_TRACE(std::string("CLen: ") + c.why);
    const std::vector<char> b = buffer(c.text);
    EXPECT_EQ(c.length, Session::CLen(b.data()));
  }
}

// A text longer than a buffer is cut between characters where it is valid UTF-8, so that the
// part's reference still finds the part, and its whole length is counted in characters.
TEST_F(SessionTest, LongUtf8TextsAreCutBetweenCharacters) {
  const std::string cyrillic = "\xd0\xba";
  std::string value;          // 200 characters, 400 bytes: byte 255 continues a character
  for (int i = 0; i < 200; ++i) value += cyrillic;
  const std::string shifted = "a" + value.substr(0, 256);  // byte 255 begins one
  const std::string stray = value + "\xff";                 // not UTF-8: cut at 255 bytes
  WriteFile(Path("long.net"),
            "(export (version \"E\") (components"
            " (comp (ref \"" + value + "\") (value \"" + value + "\"))"
            " (comp (ref \"" + shifted + "\") (value \"" + shifted + "\"))"
            " (comp (ref \"" + stray + "\") (value \"" + stray + "\"))))");
  ASSERT_EQ(0, Open(Path("long.net"), Path("out.txt")));
  struct Case {
    const char* why;
    int32_t bytes;   // CopySymbol's result
    int32_t length;  // SymbolLength
    int32_t clen;    // CLen of the copy
  };
  const Case cases[] = {
      {"valid, cut back to a character", 254, 200, 127},
      {"valid, cut at 255 between characters", 255, 129, 128},
      {"not UTF-8, cut at 255 bytes", 255, 401, 255},
  };
  ASSERT_EQ(1, s().SetFirst("ALL"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(c.bytes, s().CopySymbol(QUORBEL_SYMBOL_VALUE, buffer));
    EXPECT_EQ(static_cast<size_t>(c.bytes), strnlen(buffer, sizeof buffer));
    EXPECT_EQ(c.length, s().SymbolLength(QUORBEL_SYMBOL_VALUE));
    EXPECT_EQ(c.clen, Session::CLen(buffer));
    ASSERT_EQ(c.bytes, s().CopySymbol(QUORBEL_SYMBOL_REFERENCE, buffer));
    EXPECT_EQ(0, s().LoadFieldString(buffer));
    EXPECT_EQ(c.length, s().SymbolLength(QUORBEL_SYMBOL_REFERENCE));
    s().SetNext("ALL");
  }
}

// Designs whose texts are all ASCII but for a pin number: a short one is kept in its pin, apart
// from the texts, a long one among them; either is counted in characters, and so is every
// other pin number and text of that design.
TEST_F(SessionTest, PinNumbersOutsideASCIIAreCountedInAnAsciiDesign) {
  const std::string be = "\xd0\x91";  // Б
  struct Case {
    const char* why;
    std::string pin;
    std::string lengths;  // SymbolLength of each pin number, then of the net name
  };
  const Case cases[] = {
      {"a short pin number", be + "1", "2 3 3"},
      {"a pin number too long to be kept in its pin",
       be + be + be + be + be + be + be + be + "1", "9 3 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile(Path("pins.net"),
              "(export (version \"E\") (components (comp (ref \"U1\") (value \"MCU\")))"
              " (nets (net (code \"1\") (name \"SIG\")"
              " (node (ref \"U1\") (pin \"" + c.pin + "\"))"
              " (node (ref \"U1\") (pin \"A12\")))))");
    ASSERT_EQ(0, Open(Path("pins.net"), Path("out.txt")));
    ASSERT_EQ(0, s().MakeNetCurrent(0));
    std::string lengths;
    for (int32_t more = s().FirstNetPin(); more != 0; more = s().NextNetPin()) {
      lengths += std::to_string(s().SymbolLength(QUORBEL_SYMBOL_PIN_NUMBER)) + " ";
    }
    lengths += std::to_string(s().SymbolLength(QUORBEL_SYMBOL_NET_NAME));
    EXPECT_EQ(c.lengths, lengths);
    EXPECT_EQ(0, s().NetDLLCleanup());
  }
}

TEST_F(SessionTest, SymbolInCharSetTestsTheFirst255Characters) {
  ASSERT_EQ(0, Open(kWalkDesign, Path("out.txt")));
  ASSERT_EQ(0, s().SetCharSet("0123456789\xff"));
  struct Case {
    std::string text;
    int32_t expected;
  };
  const Case cases[] = {
      {"", 1},
      {"0123", 1},
      {"12A", 0},
      {"\xff", 1},
      {"\xfe", 0},
      {std::string(255, '7'), 1},
      {std::string(255, '7') + "A", 1},  // beyond the buffer's text
      {std::string(254, '7') + "A", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 8) + " of " + std::to_string(c.text.size()));
    EXPECT_EQ(c.expected, s().SymbolInCharSet(c.text.c_str()));
  }
}

// What the symbols describe now: [net: 0 2 10] [part: 3 7 8 11] [pin: 4 5 9] and the numbers
// of symbols 2, 9 and 10. A long text shows as its first character and its lengths.
std::string Describe(Session& s) {
  auto symbol = [&s](int32_t index) {
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    const int32_t copied = s.CopySymbol(index, buffer);
    std::string text(buffer);
    EXPECT_EQ(static_cast<size_t>(copied), text.size());
    if (s.SymbolLength(index) != copied || copied > 40) {
      return text.substr(0, 1) + "*" + std::to_string(copied) + "/" +
             std::to_string(s.SymbolLength(index));
    }
    return text.empty() ? std::string("-") : text;
  };
  return "[" + symbol(0) + " " + symbol(2) + " " + symbol(10) + "] [" + symbol(3) + " " +
         symbol(7) + " " + symbol(8) + " " + symbol(11) + "] [" + symbol(4) + " " + symbol(5) +
         " " + symbol(9) + "] " + std::to_string(s.GetStandardSymbol(2)) + "," +
         std::to_string(s.GetStandardSymbol(9)) + "," + std::to_string(s.GetStandardSymbol(10));
}

TEST_F(SessionTest, SymbolsFollowTheLatestTraversalCall) {
  ASSERT_EQ(0, Open(kWalkDesign, Path("out.txt")));
  s().SetNumberWidth(5);
  std::string log;
  auto step = [&](const char* call, int32_t result) {
    log += std::string(call) + " " + std::to_string(result) + " " + Describe(s()) + "\n";
  };
  step("count", s().GetNetCount());
  step("net0", s().MakeNetCurrent(0));
  step("first", s().FirstNetPin());
  step("next", s().NextNetPin());
  step("NODES", s().SetNext("NODES"));  // the part walk's step: the net walk stays
  step("next", s().NextNetPin());
  step("next", s().NextNetPin());
  step("net2", s().MakeNetCurrent(2));
  step("first", s().FirstNetPin());
  step("net3", s().MakeNetCurrent(3));
  step("first", s().FirstNetPin());
  step("net4", s().MakeNetCurrent(4));
  step("net-1", s().MakeNetCurrent(-1));
  step("load", s().LoadInstance());
  step("load", s().LoadInstance());
  step("load", s().LoadInstance());
  step("load", s().LoadInstance());
  step("load", s().LoadInstance());
  step("first ALL", s().SetFirst("ALL"));
  step("NODES", s().SetNext("NODES"));
  step("NODES", s().SetNext("NODES"));
  step("ALL", s().SetNext("ALL"));
  step("NODES", s().SetNext("NODES"));
  step("ALL", s().SetNext("ALL"));
  step("field U1", s().LoadFieldString("U1"));
  step("NODES", s().SetNext("NODES"));
  step("field U1", s().LoadFieldString("U1"));
  step("field R1", s().LoadFieldString("R1"));
  step("field X9", s().LoadFieldString("X9"));
  step("ALL", s().SetNext("ALL"));
  step("ALL", s().SetNext("ALL"));
  step("ALL", s().SetNext("ALL"));
  step("ALL", s().SetNext("ALL"));
  step("first NODES", s().SetFirst("NODES"));
  step("next what", s().SetNext("what"));
  EXPECT_EQ(
      "count 4 [- - -] [- - - -] [- - -] 0,0,0\n"
      "net0 0 [GND P 00007] [- - - -] [- - -] 80,0,7\n"
      "first 1 [GND P 00007] [R1 10k R_0603 aaaa0001] [2 - 4] 80,4,7\n"
      "next 1 [GND P 00007] [U1 L*255/300 SOIC aaaa0003] [10 G 7] 80,7,7\n"
      "NODES 0 [GND P 00007] [U1 L*255/300 SOIC aaaa0003] [10 G 7] 80,7,7\n"
      "next 0 [GND P 00007] [- - - -] [- - -] 80,0,7\n"
      "next 0 [GND P 00007] [- - - -] [- - -] 80,0,7\n"
      "net2 0 [U00003 U 00003] [- - - -] [- - -] 85,0,3\n"
      "first 1 [U00003 U 00003] [U1 L*255/300 SOIC aaaa0003] [1 OUT 2] 85,2,3\n"
      "net3 0 [EMPTY P 00004] [- - - -] [- - -] 80,0,4\n"
      "first 0 [EMPTY P 00004] [- - - -] [- - -] 80,0,4\n"
      "net4 1 [- - -] [- - - -] [- - -] 0,0,0\n"
      "net-1 1 [- - -] [- - - -] [- - -] 0,0,0\n"
      "load 1 [- - -] [R1 10k R_0603 aaaa0001] [- - -] 0,0,0\n"
      "load 1 [- - -] [H1 - - aaaa0002] [- - -] 0,0,0\n"
      "load 1 [- - -] [U1 L*255/300 SOIC aaaa0003] [- - -] 0,0,0\n"
      "load 0 [- - -] [- - - -] [- - -] 0,0,0\n"
      "load 0 [- - -] [- - - -] [- - -] 0,0,0\n"
      "first ALL 1 [/sig L 00012] [R1 10k R_0603 aaaa0001] [1 - 4] 76,4,12\n"
      "NODES 1 [GND P 00007] [R1 10k R_0603 aaaa0001] [2 - 4] 80,4,7\n"
      "NODES 0 [- - -] [R1 10k R_0603 aaaa0001] [- - -] 0,0,0\n"
      "ALL 1 [- - -] [H1 - - aaaa0002] [- - -] 0,0,0\n"
      "NODES 0 [- - -] [H1 - - aaaa0002] [- - -] 0,0,0\n"
      "ALL 1 [U00003 U 00003] [U1 L*255/300 SOIC aaaa0003] [1 OUT 2] 85,2,3\n"
      "field U1 0 [U00003 U 00003] [U1 L*255/300 SOIC aaaa0003] [1 OUT 2] 85,2,3\n"
      "NODES 1 [/sig L 00012] [U1 L*255/300 SOIC aaaa0003] [2 IN 0] 76,0,12\n"
      "field U1 0 [/sig L 00012] [U1 L*255/300 SOIC aaaa0003] [2 IN 0] 76,0,12\n"
      "field R1 0 [/sig L 00012] [R1 10k R_0603 aaaa0001] [1 - 4] 76,4,12\n"
      "field X9 1 [/sig L 00012] [R1 10k R_0603 aaaa0001] [1 - 4] 76,4,12\n"
      "ALL 1 [- - -] [H1 - - aaaa0002] [- - -] 0,0,0\n"
      "ALL 1 [U00003 U 00003] [U1 L*255/300 SOIC aaaa0003] [1 OUT 2] 85,2,3\n"
      "ALL 0 [- - -] [- - - -] [- - -] 0,0,0\n"
      "ALL 0 [- - -] [- - - -] [- - -] 0,0,0\n"
      "first NODES -1 [- - -] [- - - -] [- - -] 0,0,0\n"
      "next what -1 [- - -] [- - - -] [- - -] 0,0,0\n",
      log);
}

// SetNext knows its two words only whole: a word that starts or ends like one is refused and
// leaves the walk where it was.
TEST_F(SessionTest, SetNextRefusesWordsThatOnlyStartOrEndLikeItsOwn) {
  ASSERT_EQ(0, Open(kWalkDesign, Path("out.txt")));
  ASSERT_EQ(1, s().SetFirst("ALL"));
  const std::string before = Describe(s());
  for (const char* what : {"NODESX", "NODE", "ALLX", "AL", "", "nodes", "ALL "}) {
    SCOPED_TRACE(std::string("SetNext(\"") + what + "\")");
    EXPECT_EQ(-1, s().SetNext(what));
    EXPECT_EQ(before, Describe(s()));
  }
  EXPECT_EQ(1, s().SetNext("NODES"));
}

TEST_F(SessionTest, LoadFieldStringKeepsAPartWhoseReferenceOverfillsTheBuffer) {
  const std::string long_reference(300, 'R'), cut_reference(255, 'R');
  WriteFile(Path("long.net"), "(export (version \"E\") (components (comp (ref \"" +
                                  long_reference + "\")) (comp (ref \"" + cut_reference +
                                  "\"))))");
  ASSERT_EQ(0, Open(Path("long.net"), Path("out.txt")));
  ASSERT_EQ(1, s().SetFirst("ALL"));
  char buffer[256];
  EXPECT_EQ(255, s().CopySymbol(3, buffer));
  EXPECT_EQ(0, s().LoadFieldString(buffer));
  EXPECT_EQ(300, s().SymbolLength(3));
  ASSERT_EQ(1, s().SetNext("ALL"));
  EXPECT_EQ(0, s().LoadFieldString(buffer));
  EXPECT_EQ(255, s().SymbolLength(3));
  EXPECT_EQ(0, s().SetNext("ALL"));
}

TEST_F(SessionTest, SortNetsWalksNamesInNaturalOrderThenByNodeNumber) {
  ASSERT_EQ(0, Open(kTestData + "/session-names.net", Path("out.txt")));
  auto walk = [this] {
    std::string names;
    for (int32_t i = 0; i < s().GetNetCount(); ++i) {
      s().MakeNetCurrent(i);
      names += std::string(s().Symbol(0)) + ":" + std::to_string(s().GetStandardSymbol(10)) + " ";
    }
    return names;
  };
  EXPECT_EQ("N10:1 N2:2 A01:9 A1:5 /b:3 N1:4 ", walk());
  EXPECT_EQ(0, s().SortNets());
  EXPECT_EQ("/b:3 A1:5 A01:9 N1:4 N2:2 N10:1 ", walk());
}

TEST_F(SessionTest, WritesGoToTheirStreams) {
  ASSERT_EQ(0, Open("--log " + Path("run.log") + " " + kWalkDesign, Path("out.txt")));
  EXPECT_EQ(0, s().SetPinMap(0, "IN             "));
  EXPECT_EQ(-1, s().SetPinMap(8, "EIGHT"));
  EXPECT_EQ(0, s().WriteString(1, "a"));
  EXPECT_EQ(0, s().WriteInteger(1, 42));
  s().SetNumberWidth(5);
  EXPECT_EQ(0, s().WriteInteger(1, -42));
  s().SetNumberWidth(0);
  EXPECT_EQ(0, s().WriteInteger(1, 3));
  EXPECT_EQ(0, s().WriteCrLf(1));
  EXPECT_EQ(0, s().WriteMap(1, 0));
  EXPECT_EQ(0, s().WriteMap(1, 3));  // never set
  EXPECT_EQ(0, s().WriteMap(1, 8));
  EXPECT_EQ(0, s().WriteString(1, "|"));
  EXPECT_EQ(0, s().WriteSymbol(1, 28));
  EXPECT_EQ(0, s().WriteSymbol(1, 30));
  EXPECT_EQ(0, s().WriteSymbol(1, 33));
  EXPECT_EQ(0, s().WriteSymbol(1, 99));
  EXPECT_EQ(0, s().WriteCrLf(1));
  EXPECT_EQ(0, s().WriteString(0, "to the log "));
  EXPECT_EQ(0, s().WriteSymbol(0, 26));
  EXPECT_EQ(0, s().WriteCrLf(0));
  EXPECT_NE(0, s().WriteString(2, "nowhere"));
  EXPECT_NE(0, s().WriteCrLf(-1));
  EXPECT_EQ("", ReadFile(Path("out.txt")));  // nothing is in place before the end
  EXPECT_EQ(0, s().NetDLLCleanup());
  EXPECT_EQ("a42-000423\r\nIN             " + std::string(30, ' ') + "|Walkc1c4\r\n",
            ReadFile(Path("out.txt")));
  EXPECT_EQ("to the log 2026-01-02\n", Console());
  EXPECT_EQ("to the log 2026-01-02\n", WithoutHeadings(ReadFile(Path("run.log"))));
}

// WriteString writes the text the buffer holds when it is called, whatever PadSpaces left
// there before: the length PadSpaces gave a column is only tried, and a caller that changed the
// buffer since gets what strlen would find.
TEST_F(SessionTest, WriteStringWritesTheBufferAsItIsNow) {
  struct Case {
    const char* why;
    int32_t width;                       // PadSpaces
    std::function<void(char*)> change;   // what the caller does to the buffer after it
    std::string expected;                // what WriteString writes of "abcde" fitted to width
  };
  const Case cases[] = {
      {"nothing", 9, [](char*) {}, "abcde    "},
      {"cut short", 9, [](char* b) { b[2] = '\0'; }, "ab"},
      {"emptied", 9, [](char* b) { b[0] = '\0'; }, ""},
      {"made longer", 9, [](char* b) { std::strcpy(b, "abcdefghijkl"); }, "abcdefghijkl"},
      {"another text of the same length", 9, [](char* b) { std::strcpy(b, "123456789"); },
       "123456789"},
      {"one of each length up to a block's short texts", 32, [](char* b) { b[31] = '\0'; },
       "abcde" + std::string(26, ' ')},
      {"wider than a short text", 40, [](char*) {}, "abcde" + std::string(35, ' ')},
      {"a long text", 3, [](char* b) { std::memset(b, 'x', 200); b[200] = '\0'; },
       std::string(200, 'x')},
  };
  ASSERT_EQ(0, Open(kWalkDesign, Path("out.txt")));
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    char buffer[256] = "abcde";
    s().PadSpaces(buffer, c.width);
    c.change(buffer);
    EXPECT_EQ(0, s().WriteString(1, buffer));
    expected += c.expected + "|";
    s().WriteString(1, "|");
  }
  EXPECT_EQ(0, s().NetDLLCleanup());
  EXPECT_EQ(expected, ReadFile(Path("out.txt")));
}

// A fitted UTF-8 text is longer in bytes than its width: the write right after PadSpaces still
// puts out every byte it left, and no more where the caller cut the buffer since.
TEST_F(SessionTest, WriteStringWritesAFittedUtf8BufferWhole) {
  struct Case {
    const char* why;
    std::string text;
    int32_t width;
    std::function<void(char*)> change;
    std::string expected;
  };
  const std::string han15 = [] {
    std::string text;
    for (int i = 0; i < 15; ++i) text += "\xe5\x85\x89";
    return text;
  }();
  const Case cases[] = {
      {"Cyrillic filled: 12 bytes for 9 characters", "\xd0\xba\xd1\x80\xd0\xb0", 9, [](char*) {},
       "\xd0\xba\xd1\x80\xd0\xb0      "},
      {"CJK cut: 45 bytes for 15 characters, longer than a short text", han15 + "\xe5\x8f\x91",
       15, [](char*) {}, han15},
      {"cut by the caller at the width in bytes", "\xd0\xba\xd1\x80\xd0\xb0", 9,
       [](char* b) { b[9] = '\0'; }, "\xd0\xba\xd1\x80\xd0\xb0   "},
      {"an accented text that fits", "R\xc3\xa9sistanc", 9, [](char*) {}, "R\xc3\xa9sistanc"},
  };
  ASSERT_EQ(0, Open(kWalkDesign, Path("out.txt")));
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    char buffer[256] = {};
    std::memcpy(buffer, c.text.data(), c.text.size());
    s().PadSpaces(buffer, c.width);
    c.change(buffer);
    EXPECT_EQ(0, s().WriteString(1, buffer));
    expected += c.expected + "|";
    s().WriteString(1, "|");
  }
  EXPECT_EQ(0, s().NetDLLCleanup());
  EXPECT_EQ(expected, ReadFile(Path("out.txt")));
}

// The same where a row fills more buffers than the library keeps the lengths of, by CopySymbol
// and PadSpaces, and writes them in another order, some changed by the caller in between.
TEST_F(SessionTest, WriteStringWritesEachOfManyBuffersAsItIsNow) {
  ASSERT_EQ(0, Open(kWalkDesign, Path("out.txt")));
  ASSERT_EQ(1, s().SetFirst("ALL"));
  char buffers[6][256];
  std::string expected;
  for (int row = 0; row < 3; ++row) {
    for (int k = 0; k < 6; ++k) {
      s().CopySymbol(k % 2 == 0 ? QUORBEL_SYMBOL_REFERENCE : QUORBEL_SYMBOL_PIN_NUMBER,
                     buffers[k]);
      if (k % 3 == 1) s().PadSpaces(buffers[k], 4 + k + row);
    }
    std::strcpy(buffers[2], "changed");                   // longer or shorter than it was
    buffers[4][0] = '\0';                                  // emptied
    std::memset(buffers[5], 'y', 40);                      // longer than a short text
    buffers[5][40] = '\0';
    for (const int k : {5, 0, 3, 2, 4, 1, 0}) {
      EXPECT_EQ(0, s().WriteString(1, buffers[k]));
      expected += std::string(buffers[k]) + "|";
      s().WriteString(1, "|");
    }
    s().SetNext("ALL");
  }
  EXPECT_EQ(0, s().NetDLLCleanup());
  EXPECT_EQ(expected, ReadFile(Path("out.txt")));
}

TEST_F(SessionTest, DesignWarningsGoToTheLogAndTheSessionOpens) {
  WriteFile(Path("stray.net"),
            "(export (version \"E\") (components (comp (ref \"R1\")))\n"
            " (nets (net (code \"1\") (name \"A\") (node (ref \"Q9\") (pin \"1\")))))");
  WriteFile(Path("run.log"), "earlier\n");
  ASSERT_EQ(0, Open("--log " + Path("run.log") + " " + Path("stray.net"), Path("out.txt")));
  EXPECT_EQ(0, s().NetDLLCleanup());
  const std::string warning = "WARNING: Part 'Q9' is not in the component list\n";
  EXPECT_EQ(warning, Console());
  EXPECT_EQ("earlier\n" + warning, WithoutHeadings(ReadFile(Path("run.log"))));
}

// Each run's lines in the --log file begin with a line that names when, the program, the design
// and the output, so that a log of many runs can be read; standard error and the closing box's
// text never show it.
TEST_F(SessionTest, EachRunInTheLogFileBeginsWithItsHeading) {
  WriteFile(Path("stray.net"),
            "(export (version \"E\") (components (comp (ref \"R1\")))\n"
            " (nets (net (code \"1\") (name \"A\") (node (ref \"Q9\") (pin \"1\")))))");
  WriteFile(Path("run.log"), "earlier\n");
  const std::string warning = "WARNING: Part 'Q9' is not in the component list\n";
  const std::string log = "--log \"" + Path("run log") + "\" ";
  ASSERT_EQ(0, Open(log + Path("stray.net"), Path("out.txt")));
  EXPECT_EQ(0, s().NetDLLCleanup());
  ASSERT_NE(0, Open(log + Path("missing.net"), Path("other out.txt")));
  ASSERT_EQ(0, Open(log + kWalkDesign, Path("out.txt")));
  s().WriteString(0, "walked");
  s().WriteCrLf(0);
  EXPECT_EQ(0, s().NetDLLCleanup());
  char kept[256];
  s().CopySessionLog(kept, sizeof kept);
  EXPECT_EQ("walked\n", std::string(kept));

  const std::string missing =
      "ERROR: " + Path("missing.net") + ": cannot read: No such file or directory\n";
  EXPECT_EQ(warning + missing + "walked\n", Console());
  // The lines of the file, each heading shown by its shape: the clock is not the test's.
  const std::string file = ReadFile(Path("run log"));
  const std::string when = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}";
  const std::string program = kProgram;
  const std::regex shape(when + " " + program + ": design '" + Path("stray.net") +
                         "', output '" + Path("out.txt") + "'\n" + warning + when + " " +
                         program + ": design '" + Path("missing.net") + "', output '" +
                         Path("other out.txt") + "'\n" + missing + when + " " + program +
                         ": design '" + kWalkDesign + "', output '" + Path("out.txt") +
                         "'\nwalked\n");
  EXPECT_TRUE(std::regex_match(file, shape)) << file;
}

// What the program shows in its closing box: the worst line and the lines of the latest run,
// kept past the cleanup and forgotten at the next InitNetDLL.
TEST_F(SessionTest, TheLogOfARunTellsItsWorstLineAndKeepsItsLines) {
  WriteFile(Path("stray.net"),
            "(export (version \"E\") (components (comp (ref \"R1\")))\n"
            " (nets (net (code \"1\") (name \"A\") (node (ref \"Q9\") (pin \"1\")))))");
  const auto kept = [this] {
    std::vector<char> buffer(static_cast<size_t>(s().CopySessionLog(nullptr, 0)) + 1);
    s().CopySessionLog(buffer.data(), static_cast<int32_t>(buffer.size()));
    return std::string(buffer.data());
  };
  EXPECT_EQ(0, s().GetLogSeverity());
  ASSERT_EQ(0, Open(Path("stray.net"), Path("out.txt")));
  EXPECT_EQ('W', s().GetLogSeverity());
  s().WriteString(0, "ERRORS: no lead, and the line before was only a warning");
  s().WriteCrLf(0);
  EXPECT_EQ('W', s().GetLogSeverity());
  for (const char* piece : {"ERR", "OR", ": written", " in pieces"}) s().WriteString(0, piece);
  s().WriteCrLf(0);
  EXPECT_EQ('E', s().GetLogSeverity());
  s().WriteString(0, "WARNING: an error stays the worst");
  s().WriteCrLf(0);
  EXPECT_EQ(0, s().NetDLLCleanup());
  const std::string lines =
      "WARNING: Part 'Q9' is not in the component list\n"
      "ERRORS: no lead, and the line before was only a warning\n"
      "ERROR: written in pieces\n"
      "WARNING: an error stays the worst\n";
  EXPECT_EQ('E', s().GetLogSeverity());
  EXPECT_EQ(lines, kept());
  EXPECT_EQ(lines, Console());

  char cut[8];
  EXPECT_EQ(static_cast<int32_t>(lines.size()), s().CopySessionLog(cut, sizeof cut));
  EXPECT_EQ("WARNING", std::string(cut));

  // A run whose log outgrows what is kept keeps whole lines and counts the others.
  ASSERT_EQ(0, Open(Path("stray.net"), Path("out.txt")));
  const std::string line(99, 'x');
  const size_t lines_written = 1000;
  for (size_t k = 0; k < lines_written; ++k) {
    s().WriteString(0, line.c_str());
    s().WriteCrLf(0);
  }
  EXPECT_EQ(0, s().NetDLLCleanup());
  const size_t whole = (SessionLog::kKeptText - 49) / 100;  // after the warning's 49 bytes
  std::string expected = "WARNING: Part 'Q9' is not in the component list\n";
  for (size_t k = 0; k < whole; ++k) expected += line + "\n";
  expected += "(" + std::to_string(lines_written - whole) + " more lines of this run not shown here)\n";
  EXPECT_EQ(expected, kept());

  // The next session starts afresh, also when it fails.
  EXPECT_NE(0, Open(Path("missing.net"), Path("out.txt")));
  EXPECT_EQ('E', s().GetLogSeverity());
  EXPECT_EQ("ERROR: " + Path("missing.net") + ": cannot read: No such file or directory\n",
            kept());

  // The library's own session, through its C operations, as a program that runs twice in one
  // process asks it: a clean run after one that logged an error reports nothing.
  EXPECT_NE(0, ::InitNetDLL(Path("missing.net").c_str(), Path("c.txt").c_str(), nullptr, 0));
  EXPECT_EQ('E', ::GetLogSeverity());
  ASSERT_EQ(0, ::InitNetDLL(kWalkDesign.c_str(), Path("c.txt").c_str(), nullptr, 0));
  EXPECT_EQ(0, ::GetLogSeverity());
  EXPECT_EQ(0, ::NetDLLCleanup());
  EXPECT_EQ(0, ::GetLogSeverity());
  EXPECT_EQ(0, ::CopySessionLog(nullptr, 0));
}

// The log's lines wait in a block while the rows are written, and every operation after which
// the program may print (the operations a run calls once) puts them out before it returns.
TEST_F(SessionTest, TheOperationsOfARunPutOutTheLogBeforeTheyReturn) {
  WriteFile(Path("stray.net"),
            "(export (version \"E\") (components (comp (ref \"R1\")))\n"
            " (nets (net (code \"1\") (name \"A\") (node (ref \"Q9\") (pin \"1\")))))");
  std::string logged;
  const auto log_line = [&](const std::string& text) {
    s().WriteString(0, text.c_str());
    s().WriteCrLf(0);
    logged += text + "\n";
  };
  char buffer[8];
  struct Step {
    const char* why;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"InitNetDLL",
       [&] {
         ASSERT_EQ(0, Open(Path("stray.net"), Path("out.txt")));
         logged += "WARNING: Part 'Q9' is not in the component list\n";
       }},
      {"GetLogSeverity", [&] { EXPECT_EQ('W', s().GetLogSeverity()); }},
      {"CopySessionLog", [&] { s().CopySessionLog(buffer, sizeof buffer); }},
      {"InsertFileInPM", [&] { EXPECT_EQ(0, s().InsertFileInPM(Path("out.txt").c_str())); }},
      {"NetDLLCleanup", [&] { EXPECT_EQ(0, s().NetDLLCleanup()); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    if (s().is_open()) {
      log_line(std::string("before ") + step.why);
      EXPECT_NE(logged, Console()) << "the line waits";
    }
    step.act();
    EXPECT_EQ(logged, Console());
  }
}

TEST_F(SessionTest, CallsOutsideASessionDoNothing) {
  auto probe = [this] {
    char buffer[256] = "keep";
    std::string results;
    for (const int32_t r :
         {s().GetNetCount(), s().MakeNetCurrent(0), s().FirstNetPin(), s().NextNetPin(),
          s().SortNets(), s().LoadInstance(), s().SetFirst("ALL"), s().SetNext("ALL"),
          s().SetNext("NODES"), s().LoadFieldString("R1"), s().CopySymbol(3, buffer),
          s().SymbolLength(3), s().GetStandardSymbol(10), s().WriteSymbol(1, 3),
          s().SetCharSet("R"), s().SymbolInCharSet("R"), s().SetNumberWidth(5),
          s().WriteInteger(1, 1), s().SetPinMap(0, "x"), s().WriteMap(1, 0),
          s().WriteString(0, "x"), s().WriteCrLf(1), s().NetDLLCleanup()}) {
      results += std::to_string(r) + " ";
    }
    return results + "[" + buffer + "]";
  };
  const std::string nothing = "0 -1 0 0 -1 0 -1 -1 -1 -1 0 0 0 1 -1 0 -1 1 -1 1 1 1 -1 []";
  EXPECT_EQ(nothing, probe());
  ASSERT_EQ(0, Open(kWalkDesign, Path("out.txt")));
  ASSERT_EQ(0, s().NetDLLCleanup());
  EXPECT_EQ(nothing, probe());
  EXPECT_EQ("", Console());
}

TEST_F(SessionTest, InitNetDLLFailuresLogOneErrorLine) {
  fs::copy_file(kWalkDesign, Path("design.net"));
  WriteFile(Path("bad.net"), "(export (version \"E\")\n  (nets (net (code \"1\")");
  WriteFile(Path("run.log"), "");
  const std::string usage =
      std::string("usage: ") + kProgram +
      " [--log FILE] [--project FILE] DESIGN\n";
  struct Case {
    std::string command_line;
    std::string output;
    std::string expected;
  };
  const Case cases[] = {
      {"", "$T/out", "ERROR: no design file named\n" + usage},
      {"--bogus $T/design.net", "$T/out", "ERROR: unknown option '--bogus'\n" + usage},
      {"$T/design.net --log", "$T/out", "ERROR: option '--log' needs a file name\n" + usage},
      {"--log $T/design.net", "$T/out", "ERROR: no design file named\n" + usage},
      {"$T/design.net $T/design.net", "$T/out",
       "ERROR: more than one design file: '$T/design.net' and '$T/design.net'\n" + usage},
      {"\"$T/design.net", "$T/out",
       "ERROR: unterminated quote at column 1 of the command line\n" + usage},
      {"$T/missing.net", "$T/out",
       "ERROR: $T/missing.net: cannot read: No such file or directory\n"},
      {"$T/bad.net", "$T/out", "ERROR: $T/bad.net:2:24: expected ')' but found end of file\n"},
      {"--log $T/no/run.log $T/design.net", "$T/out",
       "ERROR: cannot open log file '$T/no/run.log': No such file or directory\n"},
      {"$T/design.net", "", "ERROR: no output file named\n"},
      {"$T/design.net", "$T/no/out", "ERROR: cannot create '$T/no/out': No such file or directory\n"},
      {"$T/design.net", "$T", "ERROR: cannot create '$T': Is a directory\n"},
      // The output is made before the design is read: its fault is told first, and alone.
      {"$T/missing.net", "$T/no/out", "ERROR: cannot create '$T/no/out': No such file or directory\n"},
      {"$T/bad.net", "$T", "ERROR: cannot create '$T': Is a directory\n"},
      {"$T/design.net", "$T/design.net",
       "ERROR: output file '$T/design.net' is the design file '$T/design.net'\n"},
      {"$T/design.net", "$T/./design.net",
       "ERROR: output file '$T/./design.net' is the design file '$T/design.net'\n"},
      {"--log $T/design.net $T/design.net", "$T/out",
       "ERROR: log file '$T/design.net' is the design file '$T/design.net'\n"},
      {"--log $T/run.log $T/design.net", "$T/run.log",
       "ERROR: output file '$T/run.log' is the log file '$T/run.log'\n"},
  };
  const std::string files_before = Listing(folder_);
  // The temporary output made before a design that then fails is gone again, named or not.
  for (const bool nameless : {true, false}) {
    NetlistStream::AllowNamelessForTesting(nameless);
    for (const Case& c : cases) {
      SCOPED_TRACE("[" + c.command_line + "] -> [" + c.output + "]" +
                   (nameless ? "" : ", a named temporary file"));
      ClearConsole();
      EXPECT_NE(0, Open(Expand(c.command_line, folder_), Expand(c.output, folder_)));
      EXPECT_EQ(Expand(c.expected, folder_), Console());
      EXPECT_FALSE(s().is_open());
      EXPECT_EQ(files_before, Listing(folder_));
    }
  }
  EXPECT_EQ(ReadFile(kWalkDesign), ReadFile(Path("design.net")));
}

// The output is refused where it is the design file by any of its names: a hard link, a dot
// folder, the other case of its letters where the file system's names are case-blind (as
// Windows' are), and on Windows backslashes between the names. Another file is written.
TEST_F(SessionTest, TheDesignFileIsKnownByAnyOfItsNames) {
  fs::copy_file(kWalkDesign, Path("design.net"));
  fs::create_hard_link(Path("design.net"), Path("linked.net"));
  const bool case_blind = fs::exists(Path("DESIGN.NET"));
  struct Case {
    const char* why;
    std::string output;
    bool design;  // whether it names the design file
  };
  std::vector<Case> cases = {
      {"a hard link", Path("linked.net"), true},
      {"a dot folder", Path("./design.net"), true},
      {"the other case", Path("DESIGN.NET"), case_blind},
      {"another file", Path("other.net"), false},
  };
  if (test_system::SystemIsWindows()) {
    cases.push_back({"backslashes", InSystemForm(Path("design.net")), true});
    cases.push_back({"backslashes to another file", InSystemForm(Path("other.net")), false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ClearConsole();
    const std::string design = Path("design.net");
    if (c.design) {
      EXPECT_NE(0, Open(design, c.output));
      EXPECT_EQ("ERROR: output file '" + c.output + "' is the design file '" + design + "'\n",
                Console());
    } else {
      ASSERT_EQ(0, Open(design, c.output));
      s().WriteString(1, "written");
      EXPECT_EQ(0, s().NetDLLCleanup());
      EXPECT_EQ("written", ReadFile(c.output));
      EXPECT_EQ("", Console());
      fs::remove(c.output);
    }
  }
  EXPECT_EQ(ReadFile(kWalkDesign), ReadFile(Path("design.net")));
  EXPECT_EQ("design.net linked.net ", Listing(folder_));
}

TEST_F(SessionTest, SecondInitNetDLLLeavesTheOpenSessionAlone) {
  ASSERT_EQ(0, Open(kWalkDesign, Path("out.txt")));
  s().WriteString(1, "first");
  EXPECT_NE(0, Open(kTestData + "/session-names.net", Path("other.txt")));
  EXPECT_EQ("ERROR: a session is already open\n", Console());
  EXPECT_EQ(4, s().GetNetCount());
  EXPECT_EQ(0, s().NetDLLCleanup());
  EXPECT_EQ("first", ReadFile(Path("out.txt")));
  EXPECT_EQ("out.txt ", Listing(folder_));
}

TEST_F(SessionTest, FolderRemovedMidRunFailsTheCleanup) {
  fs::create_directory(Path("sub"));
  ASSERT_EQ(0, Open(kWalkDesign, Path("sub/out.txt")));
  s().WriteString(1, "text");
  std::error_code kept;
  fs::remove_all(Path("sub"), kept);
  if (kept) {
    GTEST_SKIP() << "this system keeps a folder while a file in it is open: " << kept.message();
  }
  EXPECT_NE(0, s().NetDLLCleanup());
  EXPECT_EQ(Expand("ERROR: cannot write '$T/sub/out.txt': No such file or directory\n", folder_),
            Console());
}

TEST_P(WriterTest, TheOutputHoldsWhatWasWritten) {
  ASSERT_EQ(0, Open(kWalkDesign, Path("out.txt")));
  const std::string written = WriteBlocks(6).first;
  EXPECT_EQ(0, s().NetDLLCleanup());
  EXPECT_TRUE(written == ReadFile(Path("out.txt")));
  EXPECT_EQ("", Console());
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterTest,
                         ::testing::Values(NetlistStream::Writer::kCaller,
                                           NetlistStream::Writer::kThread),
                         [](const ::testing::TestParamInfo<NetlistStream::Writer>& info) {
                           return info.param == NetlistStream::Writer::kThread ? "Thread"
                                                                               : "Caller";
                         });

TEST_F(SessionTest, InsertFileInPMAddsEachOutputOnce) {
  const fs::path cwd = fs::current_path();
  fs::current_path(folder_);
  const std::string design = kWalkDesign;
  // After a failed InitNetDLL the project list named before the fault is still used.
  EXPECT_NE(0, Open("--project p.lst --bogus " + design, "out.txt"));
  EXPECT_EQ(0, s().InsertFileInPM("out.txt"));  // not written yet
  EXPECT_FALSE(fs::exists(Path("p.lst")));
  WriteFile(Path("other.txt"), "");
  EXPECT_EQ(0, s().InsertFileInPM("sub/../other.txt"));

  // A longer name that starts with the output's is not the output; the last line has no line
  // end of its own.
  const std::string listed = Path("out.txt") + ".old\r\n" + "/elsewhere/x.txt";
  WriteFile(Path("p.lst"), listed);
  ASSERT_EQ(0, Open("--project p.lst " + design, "out.txt"));
  EXPECT_EQ(0, s().NetDLLCleanup());
  EXPECT_EQ(0, s().InsertFileInPM("out.txt"));
  EXPECT_EQ(0, s().InsertFileInPM("out.txt"));
  EXPECT_EQ(0, s().InsertFileInPM(Path("./out.txt").c_str()));
  EXPECT_EQ(0, s().InsertFileInPM("missing.txt"));
  EXPECT_EQ(0, s().InsertFileInPM(""));
  EXPECT_EQ(0, s().InsertFileInPM("other.txt"));

  // Without --project nothing is added.
  ASSERT_EQ(0, Open(design, "third.txt"));
  EXPECT_EQ(0, s().NetDLLCleanup());
  EXPECT_EQ(0, s().InsertFileInPM("third.txt"));
  fs::current_path(cwd);
  EXPECT_EQ(listed + "\n" + InSystemForm(Path("out.txt")) + "\n" +
                InSystemForm(Path("other.txt")) + "\n",
            ReadFile(Path("p.lst")));
  EXPECT_EQ(std::string("ERROR: unknown option '--bogus'\nusage: ") +
                kProgram + " [--log FILE] [--project FILE] DESIGN\n",
            Console());
}

// An output named in letters beyond ASCII is listed by the same name, in UTF-8 as it was given,
// whatever the system's own code page for narrow names.
TEST_F(SessionTest, InsertFileInPMListsANameBeyondAsciiAsItWasGiven) {
  const fs::path cwd = fs::current_path();
  fs::current_path(folder_);
  struct Case {
    const char* why;
    std::string output;
  };
  const Case cases[] = {
      {"Han", "\xe5\x9b\x9e\xe8\xb7\xaf.wir"},                      // 回路.wir
      {"Cyrillic", "\xd1\x81\xd1\x85\xd0\xb5\xd0\xbc\xd0\xb0.wir"},  // схема.wir
      {"Latin", "a\xc3\xa9.wir"},                                     // aé.wir
  };
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(0, Open("--project p.lst " + kWalkDesign, c.output));
    s().WriteString(1, "x");
    ASSERT_EQ(0, s().NetDLLCleanup());
    EXPECT_EQ("x", ReadFile(Path(c.output)));
    EXPECT_EQ(0, s().InsertFileInPM(c.output.c_str()));
    expected += InSystemForm(Path(c.output)) + "\n";
  }
  fs::current_path(cwd);
  EXPECT_EQ(expected, ReadFile(Path("p.lst")));
  EXPECT_EQ("", Console());
}

}  // namespace
}  // namespace quorbel
