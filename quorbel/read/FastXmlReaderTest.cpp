/*
 * Runs the same bytes through the fast reader and the expat one, each into a builder of its own,
 * and compares the finished designs as text. The first group of documents must be read by both,
 * the second declined by the fast path in any block size, and the second also goes through the
 * fallback to see that the error is the one expat gives. Truncated documents, runs of list entries
 * and netlists from a fixture directory follow. Each reading starts from a fresh builder and
 * reader, so nothing a declined attempt handed over can reach the next one.
 */
#include "FastXmlReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ReaderTestSupport.h"
#include "XmlReader.h"

// The fast path is held against expat, which decides: whatever the fast path reads, expat must
// read to the same design, whatever block sizes either is given; whatever else, the fast path
// must decline, so that expat reads it and tells any fault as it always has.

namespace quorbel {
namespace {

using testing_support::Describe;

// What a reading came to: the design as Describe gives it, or why not.
struct Outcome {
  bool read = false;
  // A default Outcome therefore stands for a decline, and tests compare with it directly.
  std::string design;  // or expat's message; empty where the fast path declined

  // Both members count: a failure that carries a message differs from a plain decline.
  bool operator==(const Outcome&) const = default;
};

// Lets gtest print the whole design when a comparison fails, in place of the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << (outcome.read ? "read:\n" : "not read: ") << outcome.design;
}

// The warnings go into the text too, so two readers agree only if they also lead the builder to
// the same warnings. Call it only after a reading that came to its end.
Outcome Finished(DesignBuilder& builder) {
  std::vector<std::string> warnings;
  const Design design = builder.Finish(warnings);
  return {true, Describe(design, warnings)};
}

// The reference for the other readings: the whole document in one final block. The file name given
// here turns up in expat's messages, which is why a test below has to swap it.
Outcome ReadWithExpat(std::string_view document) {
  DesignBuilder builder;
  XmlReader reader("board.xml", builder);
  if (!reader.Parse(document, true)) return {false, reader.error().Message()};
  return Finished(builder);
}

// The fast path in blocks of `block` bytes, or the whole document at once where it is 0.
Outcome ReadFast(std::string_view document, size_t block) {
  DesignBuilder builder;
  FastXmlReader reader(builder);
  // A block larger than the document keeps the loop below from running, so the one call after it
  // gets everything.
  if (block == 0) block = document.size() + 1;
  bool read = true;
  size_t at = 0;
  // The strict comparison leaves the final 1 to `block` bytes for the call marked last, so a
  // document that is not empty never ends in an empty block. Seven bytes in blocks of 3 go as 3, 3
  // and 1; six go as 3 and 3.
  for (; read && document.size() - at > block; at += block) {
    read = reader.Parse(document.substr(at, block), false);
  }
  // Only this call can tell an unfinished document: being last, it turns a token still cut into a
  // decline and checks that the root was closed.
  if (read) read = reader.Parse(document.substr(at), true);
  // The result of Parse and the state of the reader must tell the same story, whichever block the
  // decline came in.
  EXPECT_EQ(!read, reader.declined());
  if (!read) return {};
  return Finished(builder);
}

// Block ends inside names, references, line ends and multi-byte characters.
constexpr size_t kBlocks[] = {0, 1, 2, 3, 5, 7, 64};

// The document is a std::string, not a C string, so that a case may hold a NUL byte; `why` labels
// a failure.
struct Case {
  std::string document;
  const char* why;
};

// One plain netlist, the way KiCad writes it, around `inside` its component list and `nets` in
// its net list.
std::string Netlist(std::string_view inside, std::string_view nets = {}) {
  // `inside` comes before R1 and `nets` after two fixed nets, so a reader that loses its place in
  // a case's text also loses or garbles entries that follow it, and the designs differ.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<export version="E">
  <design>
    <sheet number="1" name="/" tstamps="/">
      <title_block>
        <title>Board</title>
        <comment number="1" value="first"/>
      </title_block>
    </sheet>
  </design>
  <components>
    )" + std::string(inside) + R"(
    <comp ref="R1"><value>10k</value><libsource lib="Device" part="R"/></comp>
  </components>
  <libparts>
    <libpart lib="Device" part="R">
      <pins><pin num="1" name="~" type="passive"/><pin num="2" name="~" type="passive"/></pins>
    </libpart>
  </libparts>
  <nets>
    <net code="1" name="GND"><node ref="R1" pin="1" pintype="passive"/></net>
    <net code="2" name="/bus/D0"><node ref="R1" pin="2"/><node ref="J1" pin="1"/></net>
    )" + std::string(nets) + R"(
  </nets>
</export>
)";
}

TEST(FastXmlReaderTest, ReadsThePlainXmlOfKiCadAsExpatDoes) {
  // Large enough to make one start tag span some 160,000 blocks of 64 bytes. Once 4096 bytes are
  // held, the reader scans the tag again only at each doubling, about a dozen times in all.
  const std::string ten_megabytes(10 * 1024 * 1024, 'x');
  // The net name with line ends shows how literal blanks and references part ways: CR LF, CR, LF
  // and tab each become one space, CR CR LF becomes two, but &#13;&#10; stays a real CR and LF.
  const Case cases[] = {
      {Netlist(""), "as KiCad writes it"},
      {Netlist("<comp ref=\"A&amp;B\"><value>&lt;4k7&gt; &quot;x&quot; &apos;y&apos;</value>"
               "</comp>"),
       "the five entities"},
      {Netlist("<comp ref=\"&#x41;&#66;&#0000067;\"><value>&#xe9;&#x20AC;&#x1F600;&#x10FFFF;"
               "</value><footprint>a&#9;b&#10;c&#13;d</footprint></comp>"),
       "character references, beyond the first plane too, and to blanks"},
      {Netlist("<comp ref=\"C\xC3\xA9\"><value>\xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD "
               "\xC2\x80</value></comp>"),
       "UTF-8 of two, three and four bytes"},
      {Netlist("<comp ref=\"T1\"><value>one\r\ntwo\rthree\nfour\r\n\r\n</value></comp>",
               "<net code=\"3\" name=\"a\r\nb\rc\nd\te\r\r\nf&#13;&#10;g\"/>"),
       "line ends in text and in attribute values"},
      {Netlist("<comp\n\tref = 'Q1' ><value >x > y ]] ]></value><footprint\r\n/></comp >"),
       "blanks inside tags, single quotes, '>' and brackets in text"},
      {Netlist("<comp ref=\"it's\"><value a='\"' b=\"'\"/></comp>"), "the other quote in a value"},
      {Netlist("<comp ref=\"\"><value/><unknown_element with.dots-and-dashes=\"1\"><deep>"
               "<deeper/></deep></unknown_element></comp>"),
       "empty values and elements the netlist does not know"},
      {Netlist("<comp ref=\"D\x7F\"/>"), "DEL is a character"},
      {"\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<export/>\n\n",
       "byte order mark, declaration in single quotes, self-closing root, blanks after it"},
      {"<?xml version=\"1.0\"?><export version=\"E\"></export>", "declaration without encoding"},
      {" \r\n\t<export/>", "blanks before the root without a declaration"},
      {"<export><nets><net code=\"1\" name=\"" + ten_megabytes + "\"/></nets></export>",
       "a huge attribute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Outcome expat = ReadWithExpat(c.document);
    // A document that expat refuses would prove nothing here, so the test stops at once and prints
    // the message.
    ASSERT_TRUE(expat.read) << expat;
    for (size_t block : kBlocks) {
      // Blocks of 1 to 7 bytes would take over a million calls for the huge attribute; it is read
      // whole and in blocks of 64 only.
      if (c.document.size() > 1024 * 1024 && block != 0 && block < 64) continue;
      SCOPED_TRACE("blocks of " + std::to_string(block));
      EXPECT_EQ(expat, ReadFast(c.document, block));
    }
  }
}

// Each declined, in any blocks; read through DesignReader, which falls back to expat, each gives
// what expat alone gives, be it a design or a located error.
TEST(FastXmlReaderTest, DeclinesAllElseForExpatToRead) {
  // The cases do not say which of them expat reads and which it refuses: the loop below asks
  // expat, and the expected error follows from its answer.
  const Case cases[] = {
      // Sound XML outside the plain subset.
      {Netlist("<!-- a comment -->"), "a comment"},
      {Netlist("<comp ref=\"X\"><value><![CDATA[<4k7>]]></value></comp>"), "CDATA"},
      {Netlist("<?tool hint?>"), "a processing instruction"},
      {"<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"a\"?><export/>", "a stylesheet"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><export><design><source>\xE9</source>"
       "</design></export>",
       "another encoding"},
      {"<?xml version=\"1.1\"?><export/>", "another version"},
      {Netlist("<comp ref=\"X\"><v\xC3\xA9rt/></comp>"), "a name outside ASCII"},
      {Netlist("<comp ref=\"X\"><a:b/></comp>"), "a name with a colon"},
      {Netlist("<comp ref=\"X\" " + [] {
         // Forty distinct names, a0 to a39, pass the search for duplicates, so it is the limit of
         // 32 that declines the tag, at a32.
         std::string many;
         for (int k = 0; k < 40; ++k) {
           many += 'a';
           many += std::to_string(k);
           many += "=\"\" ";
         }
         return many;
       }() + "/>"),
       "more attributes than a netlist has"},
      // Faults of the XML.
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE export [<!ENTITY a \"aaaa\">]>\n<export>&a;</export>",
       "a document type declaration"},
      {"<export>&bogus;</export>", "an unknown entity"},
      {"<export>&amp</export>", "an entity without its ';'"},
      {"<export a=\"&#0;\"/>", "a reference to NUL"},
      {"<export>&#xD800;</export>", "a reference to a surrogate"},
      {"<export>&#x110000;</export>", "a reference past Unicode"},
      {"<export>&#xFFFE;</export>", "a reference to a non-character"},
      {"<export>&#x1;</export>", "a reference to a control character"},
      {"<export>&#X41;</export>", "a capital X"},
      {"<export>&#;</export>", "a reference without digits"},
      {"<export>\xC0\x80</export>", "an overlong NUL"},
      {"<export>\xE0\x80\xAF</export>", "an overlong slash"},
      {"<export>\xED\xA0\x80</export>", "a surrogate in UTF-8"},
      {"<export>\xEF\xBF\xBE</export>", "U+FFFE in UTF-8"},
      {"<export>\xF4\x90\x80\x80</export>", "past U+10FFFF in UTF-8"},
      {"<export>\xC3</export>", "a character cut short"},
      {"<export a=\"\x80\"/>", "a stray continuation byte in a value"},
      {"<export>a\x01z</export>", "a control character in text"},
      {"<export a=\"\x1B\"/>", "a control character in a value"},
      {std::string("<export>\0</export>", 18), "a NUL"},
      {"<export>a]]>b</export>", "the end of a CDATA section in text"},
      {"<export a=\"<\"/>", "'<' in a value"},
      {"<export a=\"1\"b=\"2\"/>", "attributes without a blank between"},
      {"<export a=\"1\" a=\"2\"/>", "a duplicate attribute"},
      {"<export a=1/>", "a value without quotes"},
      {"<export a/>", "an attribute without a value"},
      {"<export a=\"1'/>", "a value without its closing quote"},
      {"<export></exprt>", "a mismatched end tag"},
      {"<export><a></export>", "an element left open"},
      {"<export>", "the root left open"},
      {"<export/>\nx", "text after the root"},
      {"<export/><export/>", "a second root"},
      {"x<export/>", "text before the root"},
      {" <?xml version=\"1.0\"?><export/>", "a declaration not at the start"},
      {"<?xml version=\"1.0\"?>", "no root"},
      {"", "nothing"},
      {"< export/>", "a blank before the name"},
      {"<export/ >", "a blank inside '/>'"},
      {"<1export/>", "a name that begins with a digit"},
      {"</export>", "an end tag first"},
      {"<export></export x=\"1\">", "an end tag with an attribute"},
      // Faults of the netlist, which expat locates.
      {"<netlist/>", "not a netlist"},
      {Netlist("<comp><value>1</value></comp>"), "a component without a reference"},
      {"<export><nets><net code=\"1.5\"/></nets></export>", "a net code not whole"},
      {"<export>" + [] {
         std::string deep;
         for (int k = 0; k < 300; ++k) deep += "<a>";
         return deep;
       }(),
       "nesting too deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (size_t block : kBlocks) {
      SCOPED_TRACE("blocks of " + std::to_string(block));
      // Compared with the default Outcome, so the reading must fail and yield no text, in every
      // block size.
      EXPECT_EQ(Outcome{}, ReadFast(c.document, block));
    }
    // DesignReader tells a file that does not begin with '<' by its first byte.
    const size_t first = c.document.find_first_not_of(" \t\r\n");
    // Leaves out the empty document and the one that begins with 'x'; for these two only the
    // decline above is checked.
    if (first == std::string::npos || c.document[first] != '<') continue;
    const Outcome expat = ReadWithExpat(c.document);
    // An empty string where expat reads the document: the fallback must then report no error
    // either.
    std::string expected = expat.read ? "" : expat.design;
    // The two readings name the file differently at the head of a message, while the location and
    // the wording after it must match. Nine is the length of the name replaced.
    if (expected.starts_with("board.xml")) expected.replace(0, 9, "board.net");
    EXPECT_EQ(expected, testing_support::ReadContent(c.document));
  }
}

// Each prefix is given as a whole document, marked last, so a cut inside any token has to be
// declined and not waited on.
TEST(FastXmlReaderTest, DeclinesEveryProperPrefixOfANetlist) {
  // The added component puts cuts inside a character reference, a two-byte character, an entity
  // and a CR LF pair.
  const std::string whole = Netlist("<comp ref=\"&#x41;\xC3\xA9\"><value>a&amp;b\r\n</value></comp>");
  // The length up to and including the root's final '>'. Only one newline follows it, so the loop,
  // which stops short of the full size, expects exactly one prefix to be read: the one that lacks
  // just that newline.
  const size_t complete = whole.find_last_not_of(" \t\r\n") + 1;
  for (size_t length = 0; length < whole.size(); ++length) {
    const Outcome outcome = ReadFast(std::string_view(whole).substr(0, length), 0);
    EXPECT_EQ(length >= complete, outcome.read) << "prefix of " << length << " bytes";
  }
}

// A run of entries as the split reading cuts it out of a document.
struct RunOutcome {
  bool read = false;
  // Stays -1 only where the run was not read; the fast path sets it to the run's byte count when
  // the run ends without the list's end tag.
  int64_t list_end = -1;
  std::string design;

  // With list_end compared as well, both readers must stop at the same byte, not just build the
  // same design.
  bool operator==(const RunOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RunOutcome& outcome) {
  return out << (outcome.read ? "read, list end " + std::to_string(outcome.list_end) + ":\n"
                              : "not read")
             << outcome.design;
}

// Works for either reader, since both offer Parse and list_end. Unlike ReadFast, it ends the run
// with an empty last block, so a token cut at the end of the run is judged only then.
template <typename Reader>
RunOutcome ReadRun(XmlList list, std::string_view run, size_t block) {
  DesignBuilder builder;
  // The lambda's result is constructed straight into `reader`, which FastXmlReader needs, as it
  // can be neither copied nor moved. The constexpr branch is needed because only XmlReader's
  // constructor takes a file name.
  Reader reader = [&]() -> Reader {
    if constexpr (std::is_same_v<Reader, XmlReader>) {
      return Reader("board.xml", builder, list);
    } else {
      return Reader(builder, list);
    }
  }();
  bool read = true;
  // Stops once the list's end tag is found, so later blocks are not handed over.
  for (size_t at = 0; read && at < run.size() && reader.list_end() < 0; at += block) {
    read = reader.Parse(run.substr(at, block), false);
  }
  // Ends a run that has no end tag, where only the root and the list may still be open; after an
  // end tag, the fast path just returns true.
  if (read) read = reader.Parse({}, true);
  if (!read) return {};
  return {true, reader.list_end(), Finished(builder).design};
}

TEST(FastXmlReaderTest, ReadsARunOfEntriesAsExpatDoes) {
  struct RunCase {
    XmlList list;
    std::string run;
    bool read;  // by the fast path, which must then agree with expat
    const char* why;
  };
  // In the components run, the list's end tag begins at byte 40. In blocks of 7, the sixth block
  // ends after its first two bytes, so 40 bytes are dropped and the tag is held at the front of
  // the buffer; the eighth completes it, and the offset is 40 + 0. The run that ends in a stray
  // comp tag checks that names are compared whole, since "comp" is also how "components" begins.
  const RunCase cases[] = {
      {XmlList::kNets,
       "<net code=\"1\" name=\"GND\">\n  <node ref=\"R1\" pin=\"1\"/>\n</net>\n"
       "<net code=\"2\" name=\"a&amp;b\"><node ref=\"R2\" pin=\"2\" pinfunction=\"&#x41;\"/></net>",
       true, "whole entries"},
      {XmlList::kComponents,
       "<comp ref=\"R1\"><value>1k</value></comp>\n</components>\n<libparts><junk",
       true, "the list's end, after which the run is not this reader's"},
      {XmlList::kLibparts,
       "<libpart lib=\"L\" part=\"P\"><pins><pin num=\"1\" name=\"A\" type=\"input\"/></pins>"
       "</libpart>  ",
       true, "blanks after the last entry"},
      {XmlList::kNets, "<net code=\"1\"><node ref=\"R1\" pin=\"1\"/>", false, "an entry left open"},
      {XmlList::kNets, "<net code=\"1\"/></export>", false, "the root's end in place of the list's"},
      {XmlList::kNets, "<net code=\"1\"/><!-- <net code=\"2\"/> -->", false, "a comment"},
      {XmlList::kComponents, "<comp ref=\"R1\"/></comp>", false, "an end tag with no start"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.why);
    // One block larger than the run, so the reference does not depend on where blocks end.
    const RunOutcome expat = ReadRun<XmlReader>(c.list, c.run, c.run.size() + 1);
    for (size_t block : {size_t{1}, size_t{3}, size_t{7}, c.run.size() + 1}) {
      SCOPED_TRACE("blocks of " + std::to_string(block));
      const RunOutcome fast = ReadRun<FastXmlReader>(c.list, c.run, block);
      EXPECT_EQ(c.read, fast.read) << fast;
      // Expat's outcome matters only where the fast path read the run; after a decline, expat may
      // well read it, as it can a comment.
      if (fast.read) {
        EXPECT_EQ(expat, fast);
      }
    }
  }
}

TEST(FastXmlReaderTest, ReadsEveryRealXmlNetlist) {
  // A missing directory skips the test, so the suite still runs where the netlists are not
  // installed.
  if (!std::filesystem::is_directory(KICAD_FIXTURES_DIR)) {
    GTEST_SKIP() << "no netlists at " << KICAD_FIXTURES_DIR;
  }
  int netlists = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KICAD_FIXTURES_DIR)) {
    if (entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().string());
    const std::string document = testing_support::ReadWholeFile(entry.path().string());
    const Outcome expat = ReadWithExpat(document);
    ASSERT_TRUE(expat.read) << expat;
    // Blocks of 97 bytes, a prime, end at shifting places in the regular lines of a netlist, while
    // 4096 is a more usual read size.
    for (size_t block : {size_t{0}, size_t{4096}, size_t{97}}) {
      EXPECT_EQ(expat, ReadFast(document, block));
    }
    ++netlists;
  }
  // Without the count, a directory that holds no XML netlist would pass with nothing compared.
  if (netlists == 0) GTEST_SKIP() << "no XML netlists at " << KICAD_FIXTURES_DIR;
}

}  // namespace
}  // namespace quorbel
