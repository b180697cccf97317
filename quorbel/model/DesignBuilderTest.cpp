/*
 * Feeds DesignBuilder records as a reader would, lets Finish resolve them, and compares the
 * resulting Design with what the rules call for. The small cases go through Render, which flattens
 * parts, nets, title block and warnings into text, so one string comparison covers indices, order
 * and naming together. Other tests check pin type words, the choice of title sheet and the
 * identity of pins as the tables grow. The last test runs random input through both the builder
 * and a simple model made of standard containers, then compares the two texts line by line. Each
 * case uses a builder of its own, so no state passes from one to the next.
 */
#include "DesignBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "NaturalOrder.h"

namespace quorbel {
namespace {

// Joins the title block's texts with "|", in the order source, date, rev, title, company and
// comments 1 to 4. Nine empty texts therefore give eight bars, which is the "title ||||||||"
// expected wherever a case adds no sheet.
std::string TitleLine(const Design& design) {
  std::string out = "title ";
  for (size_t i = 0; i < design.title.size(); ++i) {
    out += (i == 0 ? "" : "|") + std::string(design.Text(design.title[i]));
  }
  return out + "\n";
}

/// One line per part (its pins in part order, each with the name of its net), one per net (its
/// pins as listed, with name and type), the title block and the warnings.
std::string Render(const Design& design, const std::vector<std::string>& warnings) {
  std::string out = TitleLine(design);
  for (const Part& part : design.parts) {
    out += "part " + std::string(design.Text(part.reference)) +
           " v=" + std::string(design.Text(part.value)) +
           " f=" + std::string(design.Text(part.footprint)) +
           " t=" + std::string(design.Text(part.timestamp)) + ":";
    for (uint32_t i = 0; i < part.pin_count; ++i) {
      // Two steps lead to a pin: `first_pin + i` is a position in `part_pins`, and the value found
      // there is the index into `pins`. The pins of a part need not be adjacent in `pins` itself.
      const Pin& pin = design.pins[static_cast<size_t>(design.part_pins[part.first_pin + i])];
      // A pin carries one net, so a pin listed on several nets shows only that one here, while the
      // net lines below show every net that lists it.
      out += " " + std::string(design.Number(pin)) + "@" +
             std::string(design.Text(design.nets[static_cast<size_t>(pin.net)].name));
    }
    out += "\n";
  }
  for (const Net& net : design.nets) {
    out += "net " + std::string(design.Text(net.name)) + " " + net.kind + " #" +
           std::to_string(net.code) + ":";
    for (uint32_t i = 0; i < net.node_count; ++i) {
      // Nets reach their pins through `net_nodes` in the same two steps. A pin on several nets is
      // the same Pin each time, so its name and type come out alike under each of them.
      const Pin& pin = design.pins[static_cast<size_t>(design.net_nodes[net.first_node + i])];
      out += " " + std::string(design.Text(design.parts[static_cast<size_t>(pin.part)].reference)) +
             "." + std::string(design.Number(pin)) + "(" + std::string(design.Text(pin.name)) +
             "," + std::to_string(pin.type) + ")";
    }
    out += "\n";
  }
  // Warnings are part of the compared text, so a case that expects none fails if one appears, and
  // their order is checked as well.
  for (const std::string& warning : warnings) out += warning + "\n";
  return out;
}

// Adds a component with footprint "FP". The defaults leave lib and part empty, so a part made
// without them takes nothing from the library, and its pins get names and types from nodes alone.
void Component(DesignBuilder& builder, std::string_view reference, std::string_view value = "V",
               std::string_view lib = "", std::string_view part = "",
               std::string_view timestamp = "5E1A") {
  builder.AddComponent(ComponentRecord{reference, value, "FP", timestamp, lib, part});
}

// Begins a net and adds its nodes one by one. The nodes attach to the net begun last, so the calls
// for two nets must not be interleaved.
void Net(DesignBuilder& builder, int64_t code, std::string_view name,
         std::initializer_list<NodeRecord> nodes) {
  builder.BeginNet(code, name);
  for (const NodeRecord& node : nodes) builder.AddNode(node);
}

struct Case {
  const char* why;
  std::function<void(DesignBuilder&)> feed;
  std::string expected;
};

TEST(DesignBuilderTest, ResolvesRecordsIntoTheDesign) {
  const Case cases[] = {
      {"net kinds and the names of nets KiCad named itself",
       [](DesignBuilder& b) {
         Component(b, "R1");
         // An empty name is replaced by one made from the code, padded to five digits: 12 becomes
         // N00012. The letter is N here because the net has two pins.
         Net(b, 12, "", {{"R1", "1", "", ""}, {"R1", "2", "", ""}});
         Net(b, 3, "Net-(R1-Pad3)", {{"R1", "3", "", ""}});
         // The kind follows from distinct pins, not from listed nodes: pin 4 counts once, pin 5
         // makes two, so the net is N00004.
         Net(b, 4, "Net-(R1-Pad4)",
             {{"R1", "4", "", ""}, {"R1", "4", "", ""}, {"R1", "5", "", ""}});
         // A name that begins with "unconnected-(" makes the net U even though it has two pins,
         // unlike the "Net-(" names, where the count of pins decides.
         Net(b, 31, "unconnected-(R1-Pad6)", {{"R1", "6", "", ""}, {"R1", "7", "", ""}});
         Net(b, 8, "", {{"R1", "8", "", ""}});
         // Only exactly one pin makes a net U, so a net without nodes stays N. The sign stands
         // before the five padded digits: -12 gives N-00012.
         Net(b, -12, "", {});
         // Padding is a minimum width, not a limit: a code of seven digits is kept whole as
         // N1234567.
         Net(b, 1234567, "Net-()", {{"R1", "9", "", ""}, {"R1", "10", "", ""}});
         Net(b, 9, "/sheet1/SDA", {{"R1", "11", "", ""}});
         Net(b, 10, "GND", {{"R1", "12", "", ""}});
         // "Net-" without the parenthesis is an ordinary name, so it is kept and the kind is P.
         // The next net shows that "Net-(" further into a name does not count either.
         Net(b, 11, "Net-", {{"R1", "13", "", ""}});
         Net(b, 13, "sub/Net-(x)", {{"R1", "14", "", ""}});
         Net(b, 1234, "", {{"R1", "15", "", ""}, {"R1", "16", "", ""}});
         Net(b, 12345, "", {{"R1", "17", "", ""}, {"R1", "18", "", ""}});
         Net(b, -7, "", {{"R1", "19", "", ""}, {"R1", "20", "", ""}});
       },
       "title ||||||||\n"
       "part R1 v=V f=FP t=5E1A: 1@N00012 2@N00012 3@U00003 4@N00004 5@N00004 6@U00031 "
       "7@U00031 8@U00008 9@N1234567 10@N1234567 11@/sheet1/SDA 12@GND 13@Net- 14@sub/Net-(x) "
       "15@N01234 16@N01234 17@N12345 18@N12345 19@N-00007 20@N-00007\n"
       "net N00012 N #12: R1.1(,8) R1.2(,8)\n"
       "net U00003 U #3: R1.3(,8)\n"
       "net N00004 N #4: R1.4(,8) R1.5(,8)\n"
       "net U00031 U #31: R1.6(,8) R1.7(,8)\n"
       "net U00008 U #8: R1.8(,8)\n"
       "net N-00012 N #-12:\n"
       "net N1234567 N #1234567: R1.9(,8) R1.10(,8)\n"
       "net /sheet1/SDA L #9: R1.11(,8)\n"
       "net GND P #10: R1.12(,8)\n"
       "net Net- P #11: R1.13(,8)\n"
       "net sub/Net-(x) P #13: R1.14(,8)\n"
       "net N01234 N #1234: R1.15(,8) R1.16(,8)\n"
       "net N12345 N #12345: R1.17(,8) R1.18(,8)\n"
       "net N-00007 N #-7: R1.19(,8) R1.20(,8)\n"},

      {"library part by lib and part, by part alone, by alias; nodes override it",
       [](DesignBuilder& b) {
         // The five parts take the lookup through its steps: U1 matches lib and part, U2 finds its
         // part name only under another lib, U3 matches an alias, and U4 and U5 find nothing,
         // which leaves an empty name and type 8.
         Component(b, "U1", "V", "LibB", "R");
         Component(b, "U2", "V", "LibX", "R");
         Component(b, "U3", "V", "LibX", "QALT");
         Component(b, "U4", "V", "LibX", "Missing");
         Component(b, "U5", "V", "", "");
         // Nets before the library parts, as nothing guarantees the order.
         Net(b, 1, "A",
             {{"U1", "1", "", ""},
              {"U2", "1", "", ""},
              {"U3", "1", "", ""},
              {"U4", "1", "", ""},
              {"U5", "1", "", ""}});
         // These nodes of U1 mix both sources. Pin 2 takes everything from the library, pin 3
         // brings its own name, pin 4 its own type, and pin 9 is unknown to the library. Pin 5
         // gives "~", which overrides the library's "B5" and then shows as empty.
         Net(b, 2, "B",
             {{"U1", "2", "", ""},
              {"U1", "3", "FN", ""},
              {"U1", "4", "", "Output"},
              {"U1", "9", "", ""},
              {"U1", "5", "~", ""}});
         // LibA comes first, so U2, whose lib "LibX" does not exist, gets this "R" and the name
         // A1. U1 must still reach LibB, past this part of the same name.
         b.BeginLibPart("LibA", "R");
         b.AddLibPin("1", "A1", "input");
         b.BeginLibPart("LibB", "R");
         b.AddLibPin("1", "B1", "passive");
         b.AddLibPin("2", "~", "power_in");
         b.AddLibPin("3", "B3", "input");
         b.AddLibPin("4", "B4", "input");
         b.AddLibPin("5", "B5", "");
         // A second pin "1" in the same library part must not replace the first: U1.1 stays B1
         // with type 4.
         b.AddLibPin("1", "B1again", "input");
         b.BeginLibPart("LibC", "Q");
         b.AddLibPartAlias("QALT");
         b.AddLibPin("1", "C1", "tri_state");
         b.BeginLibPart("LibD", "QALT2");
         // The alias is already taken by LibC's part, and the first holder keeps it, so U3
         // resolves to C1 and not to D1.
         b.AddLibPartAlias("QALT");
         b.AddLibPin("1", "D1", "output");
       },
       "title ||||||||\n"
       "part U1 v=V f=FP t=5E1A: 1@A 2@B 3@B 4@B 5@B 9@B\n"
       "part U2 v=V f=FP t=5E1A: 1@A\n"
       "part U3 v=V f=FP t=5E1A: 1@A\n"
       "part U4 v=V f=FP t=5E1A: 1@A\n"
       "part U5 v=V f=FP t=5E1A: 1@A\n"
       "net A P #1: U1.1(B1,4) U2.1(A1,0) U3.1(C1,5) U4.1(,8) U5.1(,8)\n"
       "net B P #2: U1.2(,7) U1.3(FN,0) U1.4(B4,2) U1.9(,8) U1.5(,8)\n"},

      {"a node listed twice counts once; a pin on several nets is one pin on its first net",
       [](DesignBuilder& b) {
         Component(b, "R1");
         Component(b, "R2");
         // The repeated R1.1 adds no second node, but the name and type it brings fill what the
         // first listing left empty, and they then show on nets B and C too.
         Net(b, 1, "A", {{"R1", "1", "", ""}, {"R2", "1", "", ""}, {"R1", "1", "FA", "input"}});
         Net(b, 2, "B", {{"R1", "1", "", ""}, {"R2", "2", "", ""}, {"R1", "1", "", ""}});
         Net(b, 3, "C", {{"R2", "2", "", ""}, {"R1", "1", "", ""}});
         // Two listings of one pin still make a net of one pin, hence U00004 and not N00004.
         Net(b, 4, "", {{"R2", "3", "", ""}, {"R2", "3", "", ""}});
       },
       "title ||||||||\n"
       "part R1 v=V f=FP t=5E1A: 1@A\n"
       "part R2 v=V f=FP t=5E1A: 1@A 2@B 3@U00004\n"
       "net A P #1: R1.1(FA,0) R2.1(,8)\n"
       "net B P #2: R1.1(FA,0) R2.2(,8)\n"
       "net C P #3: R2.2(,8) R1.1(FA,0)\n"
       "net U00004 U #4: R2.3(,8)\n"},

      {"parts that only nodes name follow the listed ones in the order met; every component "
       "of a taken reference is a part, the nodes belong to the first, and the reference is "
       "reported once; an empty reference and pin number are texts; a part without nodes has "
       "no pins",
       [](DesignBuilder& b) {
         // Nodes name X9, U1 and X2 before any component arrives. U1 later takes its place in the
         // component list, while X9 and X2 stay unlisted and go to the end, in the order met.
         Net(b, 1, "A", {{"X9", "1", "", ""}, {"U1", "1", "", ""}, {"X2", "1", "", ""}});
         Net(b, 2, "B",
             {{"X2", "2", "", ""}, {"X9", "2", "", ""}, {"X10", "1", "", ""}, {"", "", "", ""}});
         // The empty time stamp comes out as 00000000, just as it does for parts that only nodes
         // name.
         Component(b, "U1", "first", "", "", "");
         Component(b, "H1", "hole");
         Component(b, "U1", "second");
         Component(b, "", "nameless");
         Component(b, "X10", "late");
         Component(b, "U1", "third");
         Component(b, "", "nameless too");
       },
       "title ||||||||\n"
       "part U1 v=first f=FP t=00000000: 1@A\n"
       "part H1 v=hole f=FP t=5E1A:\n"
       "part U1 v=second f=FP t=5E1A:\n"
       "part  v=nameless f=FP t=5E1A: @B\n"
       "part X10 v=late f=FP t=5E1A: 1@B\n"
       "part U1 v=third f=FP t=5E1A:\n"
       "part  v=nameless too f=FP t=5E1A:\n"
       "part X9 v= f= t=00000000: 1@A 2@B\n"
       "part X2 v= f= t=00000000: 1@A 2@B\n"
       "net A P #1: X9.1(,8) U1.1(,8) X2.1(,8)\n"
       "net B P #2: X2.2(,8) X9.2(,8) X10.1(,8) .(,8)\n"
       "WARNING: Reference 'U1' is given to more than one part; annotate the schematic\n"
       "WARNING: Reference '' is given to more than one part; annotate the schematic\n"
       "WARNING: Part 'X9' is not in the component list\n"
       "WARNING: Part 'X2' is not in the component list\n"},

      {"control characters become spaces; \"~\" is empty for value, footprint and pin name",
       [](DesignBuilder& b) {
         // Cleaning turns "R\n1" into "R 1", so the two nodes below that spell the reference
         // differently reach the same part. The tab used as time stamp becomes a space, which is
         // not empty and so is not replaced by zeros.
         b.AddComponent(ComponentRecord{"R\n1", "~", "~", "\t", "L", "P"});
         b.AddComponent(ComponentRecord{"R2", "1k\x7f", "FP\x01x", "", "", ""});
         // Only a lone "~" counts as empty; "~~" is kept as it is.
         b.AddComponent(ComponentRecord{"R3", "~~", "\x1f", "", "", ""});
         b.BeginLibPart("L", "P");
         b.AddLibPin("1", "NAME", "");
         b.AddLibPin("2", "N\rX", "");
         // Pin "1\x03" becomes "1 " and meets the node that says "1 " outright. Together they are
         // one pin, with its name from the first node and its type from the second.
         Net(b, 1, "A\tB",
             {{"R\n1", "1", "~", ""},
              {"R 1", "2", "", ""},
              {"R2", "1\x03", "F\x02", ""},
              {"R2", "1 ", "", "output"}});
         // Each control character becomes a space of its own, so "s\r\n" ends in two spaces.
         b.AddSheet(SheetRecord{"/", "s\r\n", "d", "r", "t", "c", {"1\x7f", "2", "3", "4"}});
       },
       "title s  |d|r|t|c|1 |2|3|4\n"
       "part R 1 v= f= t= : 1@A B 2@A B\n"
       "part R2 v=1k  f=FP x t=00000000: 1 @A B\n"
       "part R3 v=~~ f=  t=00000000:\n"
       "net A B P #1: R 1.1(,8) R 1.2(N X,8) R2.1 (F ,2)\n"},

      {"pins of a part in natural order of their numbers, equal numbers in the order met",
       [](DesignBuilder& b) {
         Component(b, "U1");
         // "01" and "1" are equal in natural order, so they keep the order met, 01 first. Digit
         // runs compare as numbers, which puts 2 before 10 and A9 before A10. The net line keeps
         // the order of listing.
         Net(b, 1, "A",
             {{"U1", "10", "", ""},
              {"U1", "2", "", ""},
              {"U1", "01", "", ""},
              {"U1", "B1", "", ""},
              {"U1", "1", "", ""},
              {"U1", "A", "", ""},
              {"U1", "A10", "", ""},
              {"U1", "A9", "", ""}});
       },
       "title ||||||||\n"
       "part U1 v=V f=FP t=5E1A: 01@A 1@A 2@A 10@A A@A A9@A A10@A B1@A\n"
       "net A P #1: U1.10(,8) U1.2(,8) U1.01(,8) U1.B1(,8) U1.1(,8) U1.A(,8) U1.A10(,8) "
       "U1.A9(,8)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DesignBuilder builder;
    c.feed(builder);
    std::vector<std::string> warnings;
    const Design design = builder.Finish(warnings);
    EXPECT_EQ(Render(design, warnings), c.expected);
  }
}

TEST(DesignBuilderTest, PinTypeWords) {
  struct TypeCase {
    std::string_view word;
    int code;
  };
  // Words match without regard to case, and only as a whole: "inputs" and "power in" fall to 8. A
  // single "+no_connect" suffix is dropped first, so "passive+no_connect" is 4, but with two
  // suffixes the remainder is no known word and gives 8.
  const TypeCase cases[] = {
      {"input", 0},
      {"INPUT", 0},
      {"bidirectional", 1},
      {"BiDi", 1},
      {"output", 2},
      {"open_collector", 3},
      {"openCol", 3},
      {"passive", 4},
      {"tri_state", 5},
      {"3state", 5},
      {"open_emitter", 6},
      {"openEm", 6},
      {"power_in", 7},
      {"power_out", 7},
      {"power", 7},
      {"unspecified", 8},
      {"UnSpc", 8},
      {"free", 8},
      {"no_connect", 8},
      {"NotConnected", 8},
      {"passive+no_connect", 4},
      {"Input+No_Connect", 0},
      {"+no_connect", 8},
      {"passive+no_connect+no_connect", 8},
      {"inputs", 8},
      {"power in", 8},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.word);
    for (bool from_library : {false, true}) {
      SCOPED_TRACE(from_library ? "library pin" : "node");
      DesignBuilder builder;
      Component(builder, "U1", "V", "L", "P");
      builder.BeginLibPart("L", "P");
      // When the node carries the word, the library says "input", so a result other than 0 shows
      // that the node overrides it. That holds for unknown words as well: "inputs" on the node
      // gives 8, not the library's 0.
      builder.AddLibPin("1", "", from_library ? c.word : "input");
      Net(builder, 1, "A", {{"U1", "1", "", from_library ? "" : c.word}});
      std::vector<std::string> warnings;
      const Design design = builder.Finish(warnings);
      ASSERT_EQ(design.pins.size(), 1u);
      EXPECT_EQ(design.pins[0].type, c.code);
    }
  }
}

TEST(DesignBuilderTest, TitleBlockComesFromTheRootSheet) {
  const auto sheet = [](std::string_view name, std::string_view title) {
    return SheetRecord{name, "src", "date", "rev", title, "co", {"c1", "c2", "c3", "c4"}};
  };
  struct TitleCase {
    const char* why;
    std::vector<SheetRecord> sheets;
    std::string expected;
  };
  // The root is the sheet named "/", wherever it stands in the order, and a second root does not
  // replace the first. Without a root the first sheet added is used.
  const TitleCase cases[] = {
      {"root after a sub-sheet",
       {sheet("/sub/", "Sub"), sheet("/", "Root"), sheet("/", "Late")},
       "src|date|rev|Root|co|c1|c2|c3|c4"},
      {"no root: the first sheet",
       {sheet("/a/", "A"), sheet("/b/", "B")},
       "src|date|rev|A|co|c1|c2|c3|c4"},
      {"no sheet", {}, "||||||||"},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.why);
    DesignBuilder builder;
    for (const SheetRecord& s : c.sheets) builder.AddSheet(s);
    std::vector<std::string> warnings;
    const Design design = builder.Finish(warnings);
    EXPECT_EQ(TitleLine(design), "title " + c.expected + "\n");
  }
}

TEST(DesignBuilderTest, ManyPinsKeepTheirIdentityAsTablesGrow) {
  // Enough references and pins that every lookup table grows many times over.
  constexpr int kParts = 3000;
  // Both counts must stay constexpr: the braced conversions to size_t and uint32_t below are
  // allowed only for constant expressions. Together they make 60000 pins, each listed on two nets.
  constexpr int kPinsPerPart = 20;
  DesignBuilder builder;
  for (int pass = 0; pass < 2; ++pass) {
    builder.BeginNet(pass, pass == 0 ? "FIRST" : "SECOND");
    for (int p = 0; p < kParts; ++p) {
      const std::string reference = "U" + std::to_string(p);
      // Numbers run downwards so that the order met is the reverse of the expected one, and the
      // pins of a part come out right only if they are sorted.
      for (int n = kPinsPerPart; n > 0; --n) {
        builder.AddNode(NodeRecord{reference, std::to_string(n), "", ""});
      }
    }
  }
  // Components come after all nodes, so each must join the reference its nodes have already
  // introduced. Otherwise there would be extra parts and warnings.
  for (int p = 0; p < kParts; ++p) Component(builder, "U" + std::to_string(p));
  std::vector<std::string> warnings;
  const Design design = builder.Finish(warnings);
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(design.parts.size(), size_t{kParts});
  ASSERT_EQ(design.pins.size(), size_t{kParts * kPinsPerPart});
  EXPECT_EQ(design.nets[1].node_count, uint32_t{kParts * kPinsPerPart});
  for (size_t i = 0; i < design.pins.size(); ++i) {
    // The second net lists every pin again, in the same order.
    ASSERT_EQ(design.net_nodes[i], design.net_nodes[i + design.pins.size()]);
    ASSERT_EQ(design.pins[i].net, 0);
  }
  const Part& last = design.parts.back();
  ASSERT_EQ(last.pin_count, uint32_t{kPinsPerPart});
  EXPECT_EQ(design.Text(last.reference), "U2999");
  for (uint32_t i = 0; i < last.pin_count; ++i) {
    const Pin& pin = design.pins[static_cast<size_t>(design.part_pins[last.first_pin + i])];
    EXPECT_EQ(design.Number(pin), std::to_string(i + 1));
  }
}

// A design far larger than the cases above, so that Finish shares its work among threads where
// there are cores, with every kind of repetition in random order: pins listed again in other
// nets and twice in one, numbers equal in natural order, long numbers, references that nodes
// name before their component comes or without one, references given twice. It must come out
// as a plain model of the rules says: pins by reference and number in the order first met, on
// their first net, with the first name and type their nodes give; each net's pins once each;
// each part's pins in natural order of their numbers, equal ones in the order met.
TEST(DesignBuilderTest, LargeDesignComesOutAsAPlainModelOfItSays) {
  constexpr int kReferences = 70000;  // enough parts for several threads in Finish
  constexpr int kNets = 100000;
  // "1", "01" and "001" are different pins but equal in natural order, as are "A1" and "A01" and
  // two of the long numbers, so ties are frequent. "~" stays a literal pin number, since only
  // values, footprints and pin names treat it as empty.
  const std::vector<std::string> numbers = {
      "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "01", "001", "A1", "A01",
      "A10", "A2", "B2", "PAD", "EP", "~", "LONGPINNUMBER0001", "LONGPINNUMBER1",
      "LONGPINNUMBER2"};
  // "~" is not an empty text when names are gathered: a pin whose first name is "~" keeps it
  // against a later "F1" and shows an empty name in the end. The repeated empty entries make
  // absent names common.
  const std::vector<std::string> functions = {"", "", "", "F1", "F2", "~", "GND"};
  // Pairs a type word with its expected code. -1 marks a node without a type, which leaves the pin
  // open to a later node's type.
  const std::vector<std::pair<std::string, int>> types = {
      {"", -1}, {"", -1}, {"input", 0}, {"output", 2}, {"passive", 4}};
  // The fixed seed makes a failing run repeatable. The builder and the model are fed the same
  // draws, so the expected text follows whatever sequence comes out.
  std::mt19937 random(15);
  // Draws an index from 0 to count - 1. `count` must not be 0, as the subtraction would wrap
  // around.
  const auto pick = [&random](size_t count) {
    return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, count - 1)(random));
  };

  struct ModelPin {
    std::string reference, number;
    int net;
    std::string name;
    int type = -1;
  };
  std::vector<ModelPin> pins;
  std::map<std::pair<std::string, std::string>, size_t> pin_ids;
  std::vector<std::vector<size_t>> net_pins(kNets);
  // The net that last listed each pin, or -1. Nets are fed one after another, so comparing this
  // with the current net is enough to spot a repeat within it.
  std::vector<int> last_net_of_pin;
  std::vector<std::string> reference_order;  // as first met, by a component or a node
  std::map<std::string, int> first_met;
  struct ModelPart {
    std::string reference, value;
    bool listed;
  };
  std::vector<ModelPart> parts;
  // Maps a reference to its first part. `emplace` leaves an existing entry alone, so the nodes of
  // a reference given twice stay with the first component.
  std::map<std::string, size_t> part_of_reference;
  std::vector<std::string> warnings;
  std::map<std::string, int> components_of_reference;
  const auto meet = [&](const std::string& reference) {
    if (first_met.emplace(reference, static_cast<int>(first_met.size())).second) {
      reference_order.push_back(reference);
    }
  };

  DesignBuilder builder;
  const auto component = [&](int k) {
    const std::string reference = "U" + std::to_string(k);
    const std::string value = "V" + std::to_string(k);
    Component(builder, reference, value);
    meet(reference);
    // The entry is made before the part is pushed, so `parts.size()` is the index the part is
    // about to get. The counter rises only when the reference was already taken, so the warning is
    // written at the first repeat and not at later ones.
    if (part_of_reference.emplace(reference, parts.size()).second == false &&
        ++components_of_reference[reference] == 1) {
      warnings.push_back("WARNING: Reference '" + reference +
                         "' is given to more than one part; annotate the schematic");
    }
    parts.push_back(ModelPart{reference, value, true});
  };
  const auto net = [&](int n) {
    // One net in seven has no name and so gets one made from its code, n + 1; the others are named
    // and of kind P.
    const std::string name = n % 7 == 0 ? "" : "S" + std::to_string(n);
    builder.BeginNet(n + 1, name);
    const size_t count = 1 + pick(6);
    std::string reference, number;
    for (size_t i = 0; i < count; ++i) {
      // The first node of a net always draws a fresh pin. After that, one time in eight on
      // average, the previous reference and number are kept, which lists a pin twice in the same
      // net.
      if (i == 0 || pick(8) != 0) {  // else the node before, once more
        reference = "U" + std::to_string(pick(kReferences));
        number = numbers[pick(numbers.size())];
      }
      const std::string function = functions[pick(functions.size())];
      const auto& type = types[pick(types.size())];
      builder.AddNode(NodeRecord{reference, number, function, type.first});
      meet(reference);
      // A pin's id is its place in the order first met. An existing pair keeps its id and, in the
      // ModelPin, the net it was first seen on.
      const auto [found, added] = pin_ids.emplace(std::make_pair(reference, number), pins.size());
      if (added) {
        pins.push_back(ModelPin{reference, number, n, function, type.second});
        last_net_of_pin.push_back(-1);
      }
      ModelPin& pin = pins[found->second];
      // The first non-empty name and the first given type win, each on its own, so they may come
      // from different nodes and different nets.
      if (pin.name.empty()) pin.name = function;
      if (pin.type < 0) pin.type = type.second;
      if (last_net_of_pin[found->second] != n) {
        net_pins[static_cast<size_t>(n)].push_back(found->second);
      }
      last_net_of_pin[found->second] = n;
    }
  };
  // A tenth of the nets before the component list, the rest after it; one reference in ten
  // has no component, one in a hundred has two.
  for (int n = 0; n < kNets / 10; ++n) net(n);
  for (int k = 0; k < kReferences; ++k) {
    // References ending in 3 get no component. Those with k % 100 equal to 5 get two in a row, the
    // second of which must end up as a part without pins.
    if (k % 10 != 3) component(k);
    if (k % 100 == 5) component(k);
  }
  for (int n = kNets / 10; n < kNets; ++n) net(n);
  for (const std::string& reference : reference_order) {
    // Succeeds only for references without a component, so these parts follow all the listed ones,
    // and their warnings follow those for repeated references.
    if (part_of_reference.emplace(reference, parts.size()).second) {
      parts.push_back(ModelPart{reference, "", false});
      warnings.push_back("WARNING: Part '" + reference + "' is not in the component list");
    }
  }

  std::vector<std::vector<size_t>> part_pins(parts.size());
  // Ids are visited in rising order, so each part's list starts out in the order met, which the
  // stable sort below relies on for equal numbers.
  for (size_t id = 0; id < pins.size(); ++id) {
    part_pins[part_of_reference[pins[id].reference]].push_back(id);
  }
  // Works out the name the builder should give. For n = 14 the code 15 is padded to 00015, with U
  // in front if the net has one distinct pin and N otherwise.
  const auto net_name = [&](int n) {
    if (n % 7 != 0) return "S" + std::to_string(n);
    std::string code = std::to_string(n + 1);
    code.insert(0, code.size() < 5 ? 5 - code.size() : 0, '0');
    return (net_pins[static_cast<size_t>(n)].size() == 1 ? "U" : "N") + code;
  };
  std::ostringstream expected;
  expected << "title ||||||||\n";
  for (size_t p = 0; p < parts.size(); ++p) {
    const ModelPart& part = parts[p];
    expected << "part " << part.reference << " v=" << part.value
             << " f=" << (part.listed ? "FP" : "") << " t=" << (part.listed ? "5E1A" : "00000000")
             << ":";
    // The sort must be stable, since "1", "01" and "001" compare equal and have to keep the order
    // met. NaturalCompare is taken as given here; the small case above with written-out results
    // pins down the order itself.
    std::stable_sort(part_pins[p].begin(), part_pins[p].end(), [&](size_t a, size_t b) {
      return NaturalCompare(pins[a].number, pins[b].number) < 0;
    });
    for (const size_t id : part_pins[p]) {
      expected << " " << pins[id].number << "@" << net_name(pins[id].net);
    }
    expected << "\n";
  }
  for (int n = 0; n < kNets; ++n) {
    const char kind = n % 7 != 0 ? 'P' : net_pins[static_cast<size_t>(n)].size() == 1 ? 'U' : 'N';
    expected << "net " << net_name(n) << " " << kind << " #" << n + 1 << ":";
    for (const size_t id : net_pins[static_cast<size_t>(n)]) {
      const ModelPin& pin = pins[id];
      // "~" turns into an empty name only here, after the first name has been chosen, and a pin
      // that no node gave a type gets 8.
      expected << " " << pin.reference << "." << pin.number << "("
               << (pin.name == "~" ? "" : pin.name) << "," << (pin.type < 0 ? 8 : pin.type) << ")";
    }
    expected << "\n";
  }
  for (const std::string& warning : warnings) expected << warning << "\n";

  std::vector<std::string> built_warnings;
  const Design design = builder.Finish(built_warnings);
  ASSERT_EQ(design.pins.size(), pins.size());
  // Line by line: the whole text is megabytes long.
  std::istringstream want(expected.str());
  std::istringstream got(Render(design, built_warnings));
  std::string want_line, got_line;
  for (int line = 1; std::getline(want, want_line); ++line) {
    // Fails if the built text runs out early; the check after the loop catches the opposite, lines
    // left over once the expected text has ended.
    ASSERT_TRUE(std::getline(got, got_line)) << "line " << line;
    ASSERT_EQ(got_line, want_line) << "line " << line;
  }
  EXPECT_FALSE(std::getline(got, got_line)) << got_line;
}

}  // namespace
}  // namespace quorbel
