/*
 * Checks the S-expression netlist reader from both ends: malformed text must give an exact,
 * located message, and sample netlists must give an exact description of the design. The table
 * tests hand each text to a support helper and compare the string it returns, where an empty
 * string means that the text was read without error. The sample tests compare one long
 * description, so a change in order or spacing fails them as much as a wrong value. The last test
 * skips the helpers and calls the stretch reader directly with text held in memory, checking only
 * whether it accepts the stretch.
 */
#include "SexprReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "ReaderTestSupport.h"

namespace quorbel {
namespace {

using namespace std::string_literals;

using testing_support::ReadAndDescribe;
using testing_support::ReadContent;
using testing_support::ScratchPath;

struct Case {
  // A std::string, not a C string, because some rows hold NUL bytes. Those rows need the s suffix
  // on their literal: without it the text would be cut at its first NUL and the row would test
  // something shorter.
  std::string input;
  std::string expected;  // the whole message, or "" when the input reads
  // Shown through SCOPED_TRACE when a row fails, as the loops report the same source line for
  // every row.
  const char* why;
};

TEST(SexprReaderTest, MalformedInputsGiveLocatedErrors) {
  // One atom of 10485760 bytes. In the row where it stands bare and unclosed it starts at column
  // 35, so the end of the file is reported at column 35 + 10485760 = 10485795.
  const std::string ten_megabytes(10 * 1024 * 1024, 'x');
  // The list opened at column 1 is level 1 and the first of these, at column 9, is level 2. Level
  // 256 is then at column 263, and the parenthesis at column 264 is the first one too deep, which
  // is the position the row expects.
  const std::string a_million_opens(1000 * 1000, '(');
  // Positions follow the kind of fault. A record that lacks a field is reported at its own opening
  // parenthesis, a bad value at the first byte of its atom (the quote, if it has one), and a
  // missing parenthesis just past the last byte: "(export (version D)" is 19 bytes long, so column
  // 20.
  const Case cases[] = {
      {"(export (version D)", "board.net:1:20: expected ')' but found end of file", "unclosed"},
      {"(export (design (source \"abc))", "board.net:1:25: unterminated quoted text",
       "open quote"},
      {"(export (design (source \"abc\\\"))", "board.net:1:25: unterminated quoted text",
       "escaped closing quote"},
      {"(export)\n)", "board.net:2:1: unexpected ')'", "stray close"},
      {"(export)\n  x", "board.net:2:3: text after the end of the netlist", "trailing atom"},
      {"(export) (export)", "board.net:1:10: text after the end of the netlist", "second list"},
      {"(exports (version D))", "board.net:1:1: not a KiCad netlist (expected '(export')",
       "wrong top list"},
      {"((export))", "board.net:1:1: not a KiCad netlist (expected '(export')", "no keyword"},
      {"()", "board.net:1:1: not a KiCad netlist (expected '(export')", "empty top list"},
      {"(export (nets\n  (net (code x) (name a))))",
       "board.net:2:14: net code 'x' is not a whole number", "code not a number"},
      {"(export (nets (net (code \"99999999999999999999\"))))",
       "board.net:1:26: net code '99999999999999999999' is not a whole number", "code overflows"},
      {"(export (nets (net (code))))",
       "board.net:1:15: a net without (code ...)", "code without value"},
      {"(export (nets (net (name a) (node (ref R1) (pin 1)))))",
       "board.net:1:15: a net without (code ...)", "no code"},
      {"(export (components (comp (value 1))))",
       "board.net:1:21: a component without (ref ...)", "no ref"},
      {"(export (nets (net (code 1) (node (pin 1)))))",
       "board.net:1:29: a node without (ref ...)", "node without ref"},
      {"(export (nets (net (code 1) (node (ref R1)))))",
       "board.net:1:29: a node without (pin ...)", "node without pin"},
      {"(export (components (comp (ref \"\"))) (nets (net (code 1) (node (ref \"\") (pin \"\")))))",
       "", "an empty reference and pin number are texts"},
      {"(export (components (comp (ref))) (nets (net (code 1) (node (ref) (pin)))))", "",
       "lists without a value are empty texts too"},
      {"(export\n\t(nets\n\t\t(net (code \"1x\"))))",
       "board.net:3:14: net code '1x' is not a whole number", "tabs are one byte each"},
      {"(export (design (source \"a\nbc\")))\n)", "board.net:3:1: unexpected ')'",
       "a raw line end inside quotes is a line"},
      {"(export (design (source \"a\\nbc\")))\n)", "board.net:2:1: unexpected ')'",
       "an escaped line end is not"},
      {"(export (design (source \"\xC3\xA9\")) x)\n  )", "board.net:2:3: unexpected ')'",
       "columns count bytes"},
      {"(export (design (source a\0b) (date \"\0\")))"s, "",
       "NUL bytes inside atoms"},
      {"(export (design (source \"\0"s,
       "board.net:1:25: unterminated quoted text", "NUL byte at the end of quoted text"},
      {"(export " + a_million_opens, "board.net:1:264: nesting deeper than 256 levels",
       "deep nesting"},
      {"(export (nets (net (code 1) (name \"" + ten_megabytes + "\"))))", "", "huge atom"},
      {"(export (nets (net (code 1) (name \"" + ten_megabytes,
       "board.net:1:35: unterminated quoted text", "huge unterminated atom"},
      {"(export (nets (net (code 1) (name " + ten_megabytes,
       "board.net:1:" + std::to_string(35 + ten_megabytes.size()) +
           ": expected ')' but found end of file",
       "huge bare atom at the end"},
  };
  // By reference, since some rows hold ten megabytes of text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.expected, ReadContent(c.input));
  }
}

// The first byte after an optional byte order mark and blanks picks the reader: '(' or '<'.
// Anything else gives a message that names both roots, while a text that starts with '(' but has
// the wrong root gets the shorter message of the S-expression reader. Skipped blanks still count
// for the position, so the bare word after two line ends and two spaces is at 3:3.
TEST(SexprReaderTest, ContentDecidesTheDialect) {
  const Case cases[] = {
      {"", "board.net: the file is empty", "empty"},
      {" \r\n\t\n", "board.net: the file is empty", "only blanks"},
      {"\xEF\xBB\xBF", "board.net: the file is empty", "only a byte order mark"},
      {"\xEF\xBB\xBF(export)", "", "byte order mark before a list"},
      {"\xEF\xBB\xBF\n<export/>", "", "byte order mark before XML"},
      {"\n  (export)\n", "", "blanks before the list"},
      {"\x00\x01\x02(export)"s,
       "board.net:1:1: not a KiCad netlist (expected '(export' or '<export')", "binary"},
      {"\xFF\xFE<\0e\0x\0"s,
       "board.net:1:1: not a KiCad netlist (expected '(export' or '<export')", "UTF-16"},
      {"\n\n  export",
       "board.net:3:3: not a KiCad netlist (expected '(export' or '<export')", "bare text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.expected, ReadContent(c.input));
  }

  // Nothing may exist at this path. The words after "cannot read: " are the operating system's own
  // error text, here and for the folder below.
  const std::string missing = ScratchPath("no-such-file.net");
  EXPECT_EQ(missing + ": cannot read: No such file or directory", ReadAndDescribe(missing));
  const std::string folder = ScratchPath("a-folder.net");
  // Gives false without throwing if the folder is already there, so one left by an interrupted run
  // does no harm.
  std::filesystem::create_directory(folder);
  EXPECT_EQ(folder + ": cannot read: Is a directory", ReadAndDescribe(folder));
  // Reached even when the check above fails, because EXPECT_EQ does not end the test.
  std::filesystem::remove(folder);
}

TEST(SexprReaderTest, EveryPrefixOfANetlistFailsCleanly) {
  for (const char* name : {"amp-kicad5.net", "amp-kicad8.net", "multi-kicad10.net"}) {
    SCOPED_TRACE(name);
    // The directory macro must expand to a string literal, since it is joined to "/" at compile
    // time.
    testing_support::ExpectEveryPrefixFailsCleanly(std::string(QUORBEL_TESTDATA_DIR "/") + name);
  }
}

// Blank title fields keep their brackets, so the fourth note stays in the last place after two
// empty ones. H1 is on no net and has no pins, yet it must still give a part line, with nothing
// after the colon.
TEST(SexprReaderTest, KiCad5NetlistWithBareAtoms) {
  // Backslashes in bare atoms are ordinary; U1 finds its library part through an alias.
  EXPECT_EQ(
      "title: [E:\\kicad\\amp\\amp.sch] [2024-01-02] [] [Small Amp] [Acme] [First note] [] []"
      " [Fourth note]\n"
      "net 1 P [GND]: U1.4(V-,7) R1.2(,4)\n"
      "net 2 L [/power/OUT]: U1.1(,2) R1.1(,4)\n"
      "net 3 U [U00003]: U1.3(+,0)\n"
      "net 4 N [N00004]: U1.2(-,0) U1.8(V+,7)\n"
      "part R1 [10K] [Resistor_SMD:R_0805_2012Metric] 5E6A2873: 1 2\n"
      "part U1 [LM358] [Package_SO:SOIC-8_3.9x4.9mm_P1.27mm] 5E6A3000: 1 2 3 4 8\n"
      "part H1 [] [] 5E6A3100:\n",
      ReadAndDescribe(QUORBEL_TESTDATA_DIR "/amp-kicad5.net"));
}

// The control characters appear as plain spaces in the description, as in "line break" and "raw
// tab". Backslashes are doubled here only for C++: the company field is Back\slash \d Co.
TEST(SexprReaderTest, KiCad8NetlistWithQuotedAtomsAndEscapes) {
  // \" and \\ are undone, \d stays as written, \n and a raw tab reach the builder as control
  // characters; comments past the fourth, unknown lists, the later time stamp of a list and the
  // later list of time stamps (U1) are dropped.
  EXPECT_EQ(
      "title: [amp.kicad_sch] [2024-02-03] [2] [Quoted \"Amp\"] [Back\\slash \\d Co]"
      " [line break] [] [raw tab] [C:\\dir]\n"
      "net 1 P [GND]: C1.2(,4)\n"
      "net 2 L [/OUT]: U1.1(OUT,2) C1.1(,4)\n"
      "net 3 U [U00003]: U1.2(IN\"-\",0)\n"
      "net 4 U [U00004]: U1.5(NC,8)\n"
      "net 5 P [+5V]: U1.8(V+,7)\n"
      "part C1 [100n] [Capacitor_SMD:C_0603_1608Metric] 0f1e2d3c-0000-4000-8000-000000000001: 1 2\n"
      "part U1 [] [Package_SO:SOIC-8_3.9x4.9mm_P1.27mm] 0f1e2d3c-0000-4000-8000-000000000003:"
      " 1 2 5 8\n",
      ReadAndDescribe(QUORBEL_TESTDATA_DIR "/amp-kicad8.net"));
}

// Pins of both nets belong to the one reference U1, which gives a single part line listing 1 2 7.
TEST(SexprReaderTest, KiCad10Layout) {
  // The pins listed under the component's units are not library pins; U1.2 takes its type from
  // the library part because its node gives none.
  EXPECT_EQ(
      "title: [multi.kicad_sch] [] [C] [Multi Unit] [] [] [second] [] []\n"
      "net 1 L [/A]: U1.1(OUT_A,2) U1.2(IN_A,0)\n"
      "net 2 U [U00002]: U1.7(OUT_B,5)\n"
      "part U1 [Dual] [Package_DIP:DIP-8_W7.62mm] a4c99c12-ed9f-4373-b780-7fdce8d40657: 1 2 7\n",
      ReadAndDescribe(QUORBEL_TESTDATA_DIR "/multi-kicad10.net"));
}

// A stretch of a netlist's text held whole, as one read apart from the rest is handed over.
class HeldText final : public SexprInput {
 public:
  // The pointer is taken from the member after the move, not from the parameter, whose buffer may
  // be gone. It points into this very object, so a HeldText must not be copied or moved once
  // built. The string supplies the NUL that has to follow the text.
  explicit HeldText(std::string text) : text_(std::move(text)) {
    data = text_.data();
    size = text_.size();
  }
  // False with `error` left empty means the end of the text, not a failed read.
  bool ReadMore(size_t) override { return false; }

 private:
  std::string text_;
};

// A stretch reads where the whole reading stands at its start as the stretch says, and ends
// where the whole reading would stand between two entries of the list it names.
TEST(SexprReaderTest, AStretchReadsOnlyWhereItEndsBetweenTwoEntries) {
  using L = SexprList;
  struct StretchCase {
    std::string text;
    // Both have the same type, so swapping them in a row still compiles. std::nullopt stands for
    // the start or the end of the file.
    std::optional<SexprList> starts_in, ends_in;
    bool reads;
    const char* why;
  };
  // A stretch that starts in a list starts with two lists open, the root and that list. In the row
  // that goes from components to nets, the third closing parenthesis ends the components,
  // (libraries) opens and closes, and (nets brings the count back to two, now in the list named as
  // the end. To end the file a fourth parenthesis must close the root; with three it is still open
  // and the stretch is refused.
  const StretchCase cases[] = {
      {"(comp (ref R1))\n    (comp (ref R2))\n    ", L::kComponents, L::kComponents, true,
       "entries between two cuts"},
      {"(comp (ref R1))\n    ", L::kComponents, L::kNets, false, "it ends in another list"},
      {"(comp (ref \"R1\n    ", L::kComponents, L::kComponents, false,
       "it ends inside a quoted atom"},
      {"(comp (ref R1)\n    ", L::kComponents, L::kComponents, false, "it ends inside an entry"},
      {"(comp (ref R1)))\n  (libraries)\n  (nets\n    ", L::kComponents, L::kNets, true,
       "its list closes and another opens"},
      {"(comp (ref R1))\n    (x\n    ", L::kComponents, L::kComponents, false,
       "it ends inside a list the reader skips"},
      {"(comp (ref R1))))\n", L::kComponents, std::nullopt, true, "it ends the file"},
      {"(comp (ref R1)))\n", L::kComponents, std::nullopt, false,
       "the file ends with the root open"},
      {"(comp (ref R1))))\n)", L::kComponents, std::nullopt, false,
       "a parenthesis after the root"},
      {"(net (code x))\n    ", L::kNets, L::kNets, false, "a fault inside"},
      {"(export (version D)\n  (components\n    ", std::nullopt, L::kComponents, true,
       "the head of a file, up to its first cut"},
      {"\xEF\xBB\xBF(export\n\t(nets\n\t\t", std::nullopt, L::kNets, true,
       "a byte order mark before the root"},
      {"(export (version D)\n  (design\n    ", std::nullopt, L::kNets, false,
       "the head ends inside another list"},
      {"(exports\n  (nets\n    ", std::nullopt, L::kNets, false, "not a netlist"},
  };
  for (const StretchCase& c : cases) {
    SCOPED_TRACE(c.why);
    // A copy for each row, because the reader unescapes quoted atoms in place.
    HeldText text(c.text);
    // New for each row, so that records from a stretch that failed midway do not reach the next
    // one.
    DesignBuilder builder;
    EXPECT_EQ(c.reads, ReadSexprStretch(text, {c.starts_in, c.ends_in}, builder));
  }
}

}  // namespace
}  // namespace quorbel
