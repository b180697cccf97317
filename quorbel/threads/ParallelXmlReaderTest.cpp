#include "ParallelXmlReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FileReading.h"
#include "ReaderTestSupport.h"

namespace quorbel {
namespace {

using testing_support::Describe;
using testing_support::ReadAndDescribe;
using testing_support::ScratchPath;
using testing_support::WriteFile;

// Every kind of entry, texts with entities, a '>' inside an attribute value, an entity that
// spells a cut tag, a list that is empty and a list the reader skips between two that it cuts.
constexpr std::string_view kBoard = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<export version="E">
  <design>
    <source>/home/board.kicad_sch</source>
    <sheet number="1" name="/" tstamps="/">
      <title_block>
        <title>Split &amp; joined</title>
        <company>Works</company>
        <rev>2</rev>
        <date>2026-01-02</date>
        <source>board.kicad_sch</source>
        <comment number="1" value="first"/>
      </title_block>
    </sheet>
  </design>
  <components>
    <comp ref="R1">
      <value>10k &lt;net code="9"&gt;</value>
      <footprint>Resistor_SMD:R_0603</footprint>
      <libsource lib="Device" part="R" description="a &gt; b"/>
      <tstamps>0001 0002</tstamps>
    </comp>
    <comp ref="U1"><value>MCU</value><libsource lib="MCU" part="STM32"/></comp>
    <comp ref="J1">
      <value>Conn</value>
      <fields><field name="comp">x > y</field></fields>
      <libsource lib="Conn" part="Conn_01x02"/>
    </comp>
  </components>
  <libparts>
    <libpart lib="Device" part="R">
      <aliases><alias>R_Small</alias></aliases>
      <pins><pin num="1" name="~" type="passive"/><pin num="2" name="~" type="passive"/></pins>
    </libpart>
    <libpart lib="MCU" part="STM32">
      <pins>
        <pin num="1" name="VDD" type="power_in"/>
        <pin num="2" name="PA0" type="bidirectional"/>
        <pin num="10" name="PA1" type="output"/>
      </pins>
    </libpart>
    <libpart lib="Conn" part="Conn_01x02">
      <pins><pin num="1" name="P1" type="passive"/><pin num="2" name="P2" type="passive"/></pins>
    </libpart>
  </libparts>
  <libraries>
    <library logical="Device"><uri>/usr/share/Device.kicad_sym</uri></library>
  </libraries>
  <nets>
    <net code="1" name="GND" class="Default">
      <node ref="R1" pin="2" pintype="passive"/>
      <node ref="U1" pin="1" pinfunction="VDD" pintype="power_in"/>
      <node ref="J1" pin="2"/>
    </net>
    <net code="2" name="Net-(R1-Pad1)">
      <node ref="R1" pin="1"/>
      <node ref="U1" pin="2" pinfunction="PA0"/>
    </net>
    <net code="3" name="/sheet/DATA">
      <node ref="U1" pin="10"/><node ref="J1" pin="1"/>
    </net>
    <net code="4" name="unconnected-(U1-Pad3)"><node ref="U1" pin="3"/></net>
    <net code="5" name=""/>
  </nets>
</export>
)xml";

struct ReadOutcome {
  bool read = false;
  std::string design;  // as Describe gives it
};

ReadOutcome ReadInParallel(const std::string& path, const SplitOptions& options) {
  const int fd = platform::OpenToRead(path);
  EXPECT_GE(fd, 0) << path;
  DesignBuilder builder;
  ReadOutcome outcome;
  outcome.read =
      ReadXmlInParallel(fd, std::filesystem::file_size(path), path, builder, options);
  platform::CloseFile(fd);
  std::vector<std::string> warnings;
  Design design = builder.Finish(warnings);
  outcome.design = Describe(design, warnings);
  return outcome;
}

std::string EmptyDesign() {
  DesignBuilder builder;
  std::vector<std::string> warnings;
  Design design = builder.Finish(warnings);
  return Describe(design, warnings);
}

// Pieces from a few bytes, which put cuts at nearly every entry, to more than the whole file;
// one thread and several.
void ExpectSameDesignAsOneReader(const std::string& path, std::vector<size_t> pieces) {
  const std::string expected = ReadAndDescribe(path);
  for (size_t piece_bytes : pieces) {
    for (unsigned threads : {1U, 4U}) {
      SCOPED_TRACE(path + ": pieces of " + std::to_string(piece_bytes) + " bytes, " +
                   std::to_string(threads) + " threads");
      const ReadOutcome outcome = ReadInParallel(path, {piece_bytes, threads});
      EXPECT_TRUE(outcome.read);
      EXPECT_EQ(expected, outcome.design);
    }
  }
}

TEST(ParallelXmlReaderTest, ReadsTheDesignThatOneReaderReads) {
  const std::string path = ScratchPath("split.xml");
  WriteFile(path, kBoard);
  ExpectSameDesignAsOneReader(path, {1, 23, 150, 4096, size_t{1} << 24});
  std::remove(path.c_str());
}

// The caller's reader holds the blanks before each cut until the bytes after the piece come; a
// run of them longer than what lies between two lists must not keep it from reading those.
TEST(ParallelXmlReaderTest, ReadsAfterLongBlanksBeforeACut) {
  std::string document(kBoard);
  const std::string_view list = "<components>";
  document.insert(document.find(list) + list.size(), std::string(300, ' '));
  const std::string path = ScratchPath("blanks.xml");
  WriteFile(path, document);
  ExpectSameDesignAsOneReader(path, {1, 23});
  std::remove(path.c_str());
}

TEST(ParallelXmlReaderTest, ReadsEveryRealXmlNetlistAsOneReaderDoes) {
  if (!std::filesystem::is_directory(KICAD_FIXTURES_DIR)) {
    GTEST_SKIP() << "no netlists at " << KICAD_FIXTURES_DIR;
  }
  int netlists = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KICAD_FIXTURES_DIR)) {
    if (entry.path().extension() != ".xml") continue;
    ExpectSameDesignAsOneReader(entry.path().string(), {97, 4096, size_t{1} << 24});
    ++netlists;
  }
  if (netlists == 0) GTEST_SKIP() << "no XML netlists at " << KICAD_FIXTURES_DIR;
}

// A change to a document: its last `from` becomes `to`; none where `from` is empty.
struct Edit {
  const char* what;
  std::string from, to;
};

void Apply(const Edit& edit, std::string& document) {
  if (edit.from.empty()) return;
  const size_t at = document.rfind(edit.from);
  ASSERT_NE(at, std::string::npos) << edit.what;
  document.replace(at, edit.from.size(), edit.to);
}

// Reads `document` whole with the ordinary reader: the design, or "" when it fails.
std::string ReadWhole(const std::string& document) {
  DesignBuilder builder;
  XmlReader reader("board.xml", builder);
  if (!reader.Parse(document, true)) return "";
  std::vector<std::string> warnings;
  Design design = builder.Finish(warnings);
  return Describe(design, warnings);
}

// What could put a cut elsewhere than between two entries, and faults that only the whole
// document shows. With a cut at every entry's start tag, the reading gives up and leaves the
// builder as new; in larger pieces it may find the document sound, and then reads it as the
// ordinary reader does.
TEST(ParallelXmlReaderTest, GivesUpWhereACutMightFallAmiss) {
  const std::string nets_end = "    <net code=\"5\" name=\"\"/>\n  </nets>";
  const Edit cases[] = {
      {"a comment", "<net code=\"5\" name=\"\"/>", "<!-- <net code=\"6\"/> -->"},
      {"a comment between two entries", "<net code=\"5\"",
       "<!-- the last net -->\n    <net code=\"5\""},
      {"a CDATA section", "<value>MCU</value>", "<value><![CDATA[<net code=\"7\">]]></value>"},
      {"a processing instruction", "<libraries>", "<libraries><?tool <comp ref=\"X\"?>"},
      {"an entry inside another", "<value>MCU</value>", "<net code=\"8\"/>"},
      {"an entry in another list", "<library logical", "<comp ref=\"R9\"/><library logical"},
      {"a list of the same name elsewhere", "</design>",
       "<nets><net code=\"9\"><node ref=\"R1\" pin=\"1\"/></net></nets></design>"},
      {"a cut tag in an attribute", "name=\"GND\"", "name=\"<net code='1'>\""},
      {"an unclosed entry", "<node ref=\"J1\" pin=\"1\"/>", "<node ref=\"J1\" pin=\"1\">"},
      {"a mismatched list end", nets_end, "    <net code=\"5\" name=\"\"/>\n  </libparts>"},
      {"a document cut short", "\n  </nets>\n</export>\n", "\n"},
      {"a second root", "</export>\n", "</export>\n<export/>\n"},
  };
  const std::string path = ScratchPath("faulty.xml");
  for (const Edit& c : cases) {
    std::string document(kBoard);
    ASSERT_NO_FATAL_FAILURE(Apply(c, document));
    WriteFile(path, document);
    const std::string whole = ReadWhole(document);
    for (size_t piece_bytes : {size_t{1}, size_t{64}, size_t{1} << 24}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece_bytes));
      const ReadOutcome outcome = ReadInParallel(path, {piece_bytes, 3});
      if (piece_bytes == 1) {
        EXPECT_FALSE(outcome.read);  // a cut at every entry's start tag
      }
      if (outcome.read) {
        EXPECT_FALSE(whole.empty());
        EXPECT_EQ(whole, outcome.design);
      } else {
        EXPECT_EQ(EmptyDesign(), outcome.design);
      }
    }
  }
  std::remove(path.c_str());
}

// The reading builds into a builder of its own: the caller's builder takes the design only when
// the document is read, and keeps what it held when the reading gives up.
TEST(ParallelXmlReaderTest, HandsTheBuilderOverOnlyWhenItReads) {
  const std::string path = ScratchPath("handed-over.xml");
  struct Case {
    const char* why;
    std::string document;
    bool read;
  };
  const std::string last_net = "<net code=\"5\" name=\"\"/>";
  std::string faulty(kBoard);
  faulty.replace(faulty.rfind(last_net), last_net.size(), "<!-- <net code=\"6\"/> -->");
  const Case cases[] = {{"sound", std::string(kBoard), true}, {"with a comment", faulty, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile(path, c.document);
    DesignBuilder builder;
    builder.AddComponent(ComponentRecord{"X9", "held", "", "", "", ""});
    const int fd = platform::OpenToRead(path);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(c.read, ReadXmlInParallel(fd, c.document.size(), path, builder, {1, 2}));
    platform::CloseFile(fd);
    std::vector<std::string> warnings;
    const Design design = builder.Finish(warnings);
    DesignBuilder held;
    held.AddComponent(ComponentRecord{"X9", "held", "", "", "", ""});
    std::vector<std::string> held_warnings;
    const Design held_design = held.Finish(held_warnings);
    const std::string expected =
        c.read ? ReadAndDescribe(path) : Describe(held_design, held_warnings);
    EXPECT_EQ(expected, Describe(design, warnings));
  }
  std::remove(path.c_str());
}

// A file large enough to be read in pieces reads the same as in one piece, and a fault in it is
// told exactly as the ordinary reader tells it.
TEST(ParallelXmlReaderTest, LargeFilesReadAsOneReaderReadsThem) {
  std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>
<export version="E">
  <components>
)";
  constexpr int kParts = 40000;
  for (int k = 1; k <= kParts; ++k) {
    document += "    <comp ref=\"R" + std::to_string(k) +
                "\"><value>4k7</value><footprint>R_0603</footprint></comp>\n";
  }
  document += "  </components>\n  <nets>\n";
  for (int k = 1; k <= kParts; ++k) {
    document += "    <net code=\"" + std::to_string(k) + "\" name=\"/bus/D" + std::to_string(k) +
                "\">\n      <node ref=\"R" + std::to_string(k) + "\" pin=\"1\"/>\n      <node ref=\"R" +
                std::to_string(k % kParts + 1) + "\" pin=\"2\"/>\n    </net>\n";
  }
  document += "  </nets>\n</export>\n";
  ASSERT_GT(document.size(), size_t{4} << 20);

  const std::string path = ScratchPath("large.xml");
  const Edit cases[] = {
      {"as it is", "", ""},
      {"with a comment", "<net code=\"39999\"", "<!-- last --><net code=\"39999\""},
      {"with a node cut short", "pin=\"2\"/>\n    </net>\n  </nets>", "pin=\"2\"\n    </net>\n"},
  };
  for (const Edit& c : cases) {
    SCOPED_TRACE(c.what);
    std::string changed = document;
    ASSERT_NO_FATAL_FAILURE(Apply(c, changed));
    WriteFile(path, changed);
    if (c.from.empty()) {
      EXPECT_TRUE(ReadInParallel(path, {0, 2}).read);
    }
    DesignBuilder builder;
    XmlReader reader(path, builder);
    const bool read = reader.Parse(changed, true);
    std::string expected = reader.error().Message();
    if (read) {
      std::vector<std::string> warnings;
      Design design = builder.Finish(warnings);
      expected = Describe(design, warnings);
    }
    EXPECT_EQ(expected, ReadAndDescribe(path));
  }
  std::remove(path.c_str());
}

// Stretches far longer than a piece without an entry's start: a document with no entries at
// all, and one net of tens of thousands of nodes, which no cut can split, after a component
// whose value alone is longer than the blocks a piece is read in.
TEST(ParallelXmlReaderTest, ReadsLongStretchesWithoutCuts) {
  std::string no_entries = "<?xml version=\"1.0\"?>\n<export version=\"E\">\n  <design>\n";
  while (no_entries.size() < (size_t{2} << 20)) {
    no_entries += "    <source>/home/designer/board/sheet.kicad_sch</source>\n";
  }
  no_entries += "  </design>\n</export>\n";

  constexpr int kParts = 30000;
  std::string one_net = "<export version=\"E\">\n  <components>\n";
  one_net += "    <comp ref=\"C0\"><value>" + std::string(600 * 1024, 'v') + "</value></comp>\n";
  for (int k = 1; k <= kParts; ++k) {
    one_net += "    <comp ref=\"C" + std::to_string(k) + "\"><value>100n</value></comp>\n";
  }
  one_net += "  </components>\n  <nets>\n    <net code=\"1\" name=\"GND\">\n";
  for (int k = 1; k <= kParts; ++k) {
    one_net += "      <node ref=\"C" + std::to_string(k) + "\" pin=\"1\"/>\n";
  }
  one_net += "    </net>\n    <net code=\"2\" name=\"/last\"/>\n  </nets>\n</export>\n";

  const std::string path = ScratchPath("long-stretches.xml");
  for (const std::string* document : {&no_entries, &one_net}) {
    WriteFile(path, *document);
    ExpectSameDesignAsOneReader(path, {4096, 64 * 1024});
  }
  std::remove(path.c_str());
}

TEST(ParallelXmlReaderTest, TakesOnlyUtf8Documents) {
  struct Case {
    std::string_view head;
    bool taken;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<export>", true},
      {"<?xml version='1.0' encoding = 'utf-8' ?><export>", true},
      {"<?xml version=\"1.0\"?><export>", true},
      {"<export version=\"E\">", true},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><export>", false},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><export>", false},
      {"<?xml version=\"1.0\" encoding=\"UTF-8", false},
      {std::string_view("<\0?\0x\0m\0l\0", 10), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.taken, CanReadXmlInParallel(c.head)) << c.head;
}

}  // namespace
}  // namespace quorbel
