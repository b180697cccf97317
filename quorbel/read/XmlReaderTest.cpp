/*
 * Compares what the XML reader gives for an input, an error message or a description of the
 * design, with the exact text expected. Malformed and huge inputs stand in a table; the other
 * tests read board.xml from the test data. Shared helpers do the reading, except in the block
 * test, which drives an XmlReader by hand: all blocks go through Parse, the last call says so, and
 * only then is the builder finished.
 */
#include "XmlReader.h"

#include <gtest/gtest.h>

#include <string>

#include "ReaderTestSupport.h"

namespace quorbel {
namespace {

using testing_support::ReadAndDescribe;
using testing_support::ReadContent;

struct Case {
  std::string input;
  std::string expected;  // the whole message, or "" when the input reads
  const char* why;
};

// Reserves the full length first, so the nesting row's million three-byte tags, 3,000,000 bytes,
// are appended without reallocating.
std::string Repeat(std::string_view text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t k = 0; k < times; ++k) out += text;
  return out;
}

// Columns count bytes from 1. In the nesting row the root tag takes 8 bytes and is level 1, and
// 255 tags of 3 bytes fill levels 2 to 256, so the first tag too deep begins at offset 8 + 765 =
// 773, column 774.
TEST(XmlReaderTest, MalformedInputsGiveLocatedErrors) {
  // 40 times the 256 KiB of unparsed input above which XmlReader starts to gather blocks.
  const std::string ten_megabytes(10 * 1024 * 1024, 'x');
  // Pushes the error past the first blocks that the file is read in.
  const std::string long_line(200 * 1000, ' ');
  // Part of the wording is expat's own, from XML_ErrorString, so an expat that rewords an error
  // breaks rows here.
  const Case cases[] = {
      {"<export>", "board.net:1:9: the netlist ends early: no element found", "unclosed"},
      {"<?xml version=\"1.0\"?>\n", "board.net:2:1: the netlist ends early: no element found",
       "only the declaration"},
      {"<export><design><source>\xC3", "board.net:1:25: the netlist ends early: partial character",
       "cut inside a character"},
      {"<export><components><comp ref=\"R1\"><value><![CDATA[10k",
       "board.net:1:55: the netlist ends early: unclosed CDATA section", "cut inside CDATA"},
      {"<export></exprt>", "board.net:1:11: mismatched tag", "mismatched end"},
      {"<export/>\nx", "board.net:2:1: junk after document element", "trailing text"},
      {"<export>&bogus;</export>", "board.net:1:9: undefined entity", "unknown entity"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE export [<!ENTITY a \"aaaa\">]>\n<export>&a;</export>",
       "board.net:2:1: a document type declaration is not allowed", "entity expansion"},
      {"<!DOCTYPE export SYSTEM \"http://example.com/x.dtd\"><export/>",
       "board.net:1:1: a document type declaration is not allowed", "external DTD"},
      {"<netlist/>", "board.net:1:1: not a KiCad netlist (expected '<export')", "wrong root"},
      {"<export>\n  <nets><net name=\"a\"/></nets></export>",
       "board.net:2:9: a net without a code attribute", "no code"},
      {"<export><nets><net code=\"1.5\"/></nets></export>",
       "board.net:1:15: net code '1.5' is not a whole number", "code not whole"},
      {"<export><components><comp><value>1</value></comp></components></export>",
       "board.net:1:21: a component without a ref attribute", "no ref"},
      {"<export><nets><net code=\"1\"><node pin=\"1\"/></net></nets></export>",
       "board.net:1:29: a node without a ref attribute", "node without ref"},
      {"<export><nets><net code=\"1\"><node ref=\"R1\"/></net></nets></export>",
       "board.net:1:29: a node without a pin attribute", "node without pin"},
      {"<export><components><comp ref=\"\"/></components>"
       "<nets><net code=\"1\"><node ref=\"\" pin=\"\"/></net></nets></export>",
       "", "an empty reference and pin number are texts"},
      {"<export>\n\t<x a=\"\xC3\xA9\xC3\xA9\"/><y\n\n",
       "board.net:2:15: the netlist ends early: unclosed token", "columns count bytes"},
      {"<export>\n<design>" + long_line + "<nets code=x/></design></export>",
       "board.net:2:" + std::to_string(9 + long_line.size() + 11) +
           ": not well-formed (invalid token)",
       "error beyond the first block"},
      {"<export>" + Repeat("<a>", 1000 * 1000),
       "board.net:1:774: nesting deeper than 256 levels", "deep nesting"},
      {"<export><nets><net code=\"1\" name=\"" + ten_megabytes + "\"/></nets></export>", "",
       "huge attribute"},
      {"<export><nets>\n\xC3\xA9<net code=\"1\" name=\"" + ten_megabytes,
       "board.net:2:3: the netlist ends early: unclosed token", "huge unterminated attribute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // EXPECT rather than ASSERT, so that one failing row does not hide those after it.
    EXPECT_EQ(c.expected, ReadContent(c.input));
  }
}

// Feed adds these words only at the final piece and only for the codes EndsEarly lists; a cut that
// ends in another code would lack them.
TEST(XmlReaderTest, EveryPrefixOfANetlistFailsCleanly) {
  // A cut anywhere says that the file ends early, not only what expat found there.
  testing_support::ExpectEveryPrefixFailsCleanly(QUORBEL_TESTDATA_DIR "/board.xml",
                                                 "the netlist ends early: ");
}

// The description is one string, so the order of nets, pins and parts is checked along with their
// values.
TEST(XmlReaderTest, NetlistWithReferencesAndSelfClosingElements) {
  // Entities, character references and CDATA are undone; the root sheet's title block wins; D1
  // finds its library part through an alias and keeps the first of its two time stamp
  // elements; J9 is on a net but not in the component list.
  EXPECT_EQ(
      "title: [board.kicad_sch] [2024-03-04] [AB] [R&D <Board>] [] [\"quoted\" 'single'] []"
      " [x y] [four]\n"
      "net 1 P [+5V]: R1.1(,4)\n"
      "net 2 N [N00002]: D1.2(A,4) R1.2(,4)\n"
      "net 3 N [N00003]: D1.1(K,4) J9.1(,8)\n"
      "part R1 [<4k7>] [Resistor_SMD:R_0603] 11111111-2222-3333-4444-555555555555: 1 2\n"
      "part D1 [LED] [] 5E6A0001: 1 2\n"
      "part J9 [] [] 00000000: 1\n"
      "WARNING: Part 'J9' is not in the component list\n",
      ReadAndDescribe(QUORBEL_TESTDATA_DIR "/board.xml"));
}

TEST(XmlReaderTest, BlocksMaySplitAnywhere) {
  const std::string whole =
      testing_support::ReadWholeFile(QUORBEL_TESTDATA_DIR "/board.xml");
  std::string reference;
  {
    // The reader keeps a reference to its sink, so the builder is declared first and destroyed
    // last.
    DesignBuilder builder;
    XmlReader reader("board.xml", builder);
    ASSERT_TRUE(reader.Parse(whole, true)) << reader.error().Message();
    std::vector<std::string> warnings;
    reference = testing_support::Describe(builder.Finish(warnings), warnings);
  }
  // Size 1 puts a cut at every byte boundary, so inside every tag and reference; larger sizes mix
  // whole and split tokens.
  for (size_t block = 1; block <= 7; ++block) {
    SCOPED_TRACE(block);
    DesignBuilder builder;
    XmlReader reader("board.xml", builder);
    for (size_t at = 0; at < whole.size(); at += block) {
      // substr shortens the final block when the size does not divide the file: 10 bytes in fours
      // go as 4, 4 and 2.
      ASSERT_TRUE(reader.Parse(std::string_view(whole).substr(at, block), false));
    }
    // Feed's loop runs once even for an empty block, which is how expat learns that the document
    // has ended.
    ASSERT_TRUE(reader.Parse({}, true)) << reader.error().Message();
    std::vector<std::string> warnings;
    EXPECT_EQ(reference, testing_support::Describe(builder.Finish(warnings), warnings));
  }
}

}  // namespace
}  // namespace quorbel
