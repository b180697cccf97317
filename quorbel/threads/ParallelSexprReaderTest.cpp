#include "ParallelSexprReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "FileReading.h"
#include "ReaderTestSupport.h"

namespace quorbel {
namespace {

using testing_support::Describe;
using testing_support::ReadAndDescribe;
using testing_support::ReadWholeFile;
using testing_support::ScratchPath;
using testing_support::WriteFile;

// The three ways KiCad lays an S-expression netlist out: KiCad 5 writes version D with bare
// atoms where it can, KiCad 6 to 9 version E with every atom quoted, both indenting by two
// spaces and closing a list on its last line; KiCad 10 indents with tabs and closes every list
// that holds lists on a line of its own, with "(export" alone on the first line.
enum class Layout { kKiCad5, kKiCad8, kKiCad10 };

struct LayoutCase {
  const char* name;
  Layout layout;
};
void PrintTo(const LayoutCase& layout, std::ostream* out) { *out << layout.name; }

constexpr LayoutCase kLayouts[] = {{"KiCad 5, bare atoms", Layout::kKiCad5},
                                   {"KiCad 6 to 9, quoted atoms", Layout::kKiCad8},
                                   {"KiCad 10, tabs", Layout::kKiCad10}};

// A list of the netlist: its keyword, its atoms and its sublists, of which the first
// `inline_lists` stay on the list's first line where the layout keeps lines long.
struct Node {
  std::string keyword;
  std::vector<std::string> atoms;
  std::vector<Node> lists;
  size_t inline_lists = 0;
};

Node Leaf(std::string keyword, std::string atom) { return Node{std::move(keyword), {atom}, {}, 0}; }

class Writer {
 public:
  explicit Writer(Layout layout) : layout_(layout) {}

  std::string Write(const Node& root) {
    out_.clear();
    List(root, 0, true);
    out_ += "\n";
    return out_;
  }

 private:
  void Atom(std::string_view text) {
    const bool bare = layout_ == Layout::kKiCad5 && !text.empty() &&
                      text.find_first_of(" \t\n()\"") == std::string_view::npos;
    if (bare) {
      out_ += text;
      return;
    }
    out_ += '"';
    for (const char c : text) {
      if (c == '"' || c == '\\') out_ += '\\';
      out_ += c;
    }
    out_ += '"';
  }

  void Break(int depth) {
    out_ += '\n';
    if (layout_ == Layout::kKiCad10) {
      out_.append(static_cast<size_t>(depth), '\t');
    } else {
      out_.append(2 * static_cast<size_t>(depth), ' ');
    }
  }

  void List(const Node& node, int depth, bool first_line) {
    if (!first_line) Break(depth);
    out_ += '(';
    out_ += node.keyword;
    const bool tabs = layout_ == Layout::kKiCad10;
    if (node.lists.empty() || !tabs) {
      for (const std::string& atom : node.atoms) {
        out_ += ' ';
        Atom(atom);
      }
    }
    for (size_t k = 0; k < node.lists.size(); ++k) {
      if (!tabs && k < node.inline_lists) {
        out_ += ' ';
        List(node.lists[k], depth + 1, true);
      } else {
        List(node.lists[k], depth + 1, false);
      }
    }
    if (!node.lists.empty() && tabs) {
      for (const std::string& atom : node.atoms) {
        out_ += ' ';
        Atom(atom);
      }
      if (node.atoms.empty()) Break(depth);
    }
    out_ += ')';
  }

  const Layout layout_;
  std::string out_;
};

// A design shaped like a real board: resistors, capacitors, an IC and a connector of each
// `parts` group, their library parts, wide power nets, nets of two or three pins named in
// KiCad's three ways and single-pin nets; texts with quotes, backslashes and blanks.
std::string GeneratedNetlist(Layout layout, int groups) {
  Node root{"export", {}, {Leaf("version", layout == Layout::kKiCad5 ? "D" : "E")}, 1};
  Node title_block{"title_block",
                   {},
                   {Leaf("title", "Generated \"board\""), Leaf("company", "Works (test)"),
                    Leaf("rev", "2"), Leaf("date", "2026-01-02"), Leaf("source", "gen.sch"),
                    Node{"comment", {}, {Leaf("number", "1"), Leaf("value", "C:\\first")}, 2}},
                   0};
  Node sheet{
      "sheet", {}, {Leaf("number", "1"), Leaf("name", "/"), Leaf("tstamps", "/"), title_block}, 3};
  root.lists.push_back(Node{"design",
                            {},
                            {Leaf("source", "/home/designer/gen.kicad_sch"),
                             Leaf("date", "2026-01-02T10:00:00"), Leaf("tool", "Eeschema"), sheet},
                            0});

  struct Type {
    const char* prefix;
    const char* lib;
    const char* part;
    const char* value;
    std::vector<std::vector<std::string>> pins;  // number, name, type
  };
  const Type types[] = {
      {"R", "Device", "R", "10k \"hot\"", {{"1", "~", "passive"}, {"2", "~", "passive"}}},
      {"C", "Device", "C", "100n", {{"1", "~", "passive"}, {"2", "~", "passive"}}},
      {"U",
       "MCU",
       "Op Amp",
       "LM358",
       {{"1", "OUT", "output"},
        {"2", "IN\\-", "input"},
        {"3", "IN+", "input"},
        {"4", "V-", "power_in"},
        {"8", "V+", "power_in"}}},
      {"J", "Conn", "Conn_01x02", "Conn", {{"1", "P(1)", "passive"}, {"2", "P2", "passive"}}},
  };

  Node components{"components", {}, {}, 0};
  for (int g = 1; g <= groups; ++g) {
    for (const Type& type : types) {
      const std::string ref = type.prefix + std::to_string(g);
      components.lists.push_back(Node{
          "comp",
          {},
          {Leaf("ref", ref), Leaf("value", type.value), Leaf("footprint", "Lib:FP_" + ref),
           Node{"fields", {}, {Node{"field", {"~"}, {Leaf("name", "Datasheet")}, 1}}, 0},
           Node{"libsource",
                {},
                {Leaf("lib", type.lib), Leaf("part", type.part), Leaf("description", "a (part)")},
                3},
           Node{"sheetpath", {}, {Leaf("names", "/"), Leaf("tstamps", "/")}, 2},
           Leaf("tstamps", "5E6A" + std::to_string(1000 + g))},
          1});
    }
  }
  root.lists.push_back(components);

  Node libparts{"libparts", {}, {}, 0};
  for (const Type& type : types) {
    Node pins{"pins", {}, {}, 0};
    for (const std::vector<std::string>& pin : type.pins) {
      pins.lists.push_back(
          Node{"pin", {}, {Leaf("num", pin[0]), Leaf("name", pin[1]), Leaf("type", pin[2])}, 3});
    }
    libparts.lists.push_back(Node{"libpart",
                                  {},
                                  {Leaf("lib", type.lib), Leaf("part", type.part),
                                   Leaf("description", "of the library"), pins},
                                  2});
  }
  root.lists.push_back(libparts);
  root.lists.push_back(
      Node{"libraries",
           {},
           {Node{"library", {}, {Leaf("logical", "Device"), Leaf("uri", "/lib")}, 1}},
           0});

  Node nets{"nets", {}, {}, 0};
  int code = 0;
  auto net = [&](const std::string& name, std::vector<std::vector<std::string>> nodes) {
    Node n{"net", {}, {Leaf("code", std::to_string(++code)), Leaf("name", name)}, 2};
    for (const std::vector<std::string>& node : nodes) {
      Node entry{"node", {}, {Leaf("ref", node[0]), Leaf("pin", node[1])}, 4};
      if (node.size() > 2) entry.lists.push_back(Leaf("pinfunction", node[2]));
      if (node.size() > 3) entry.lists.push_back(Leaf("pintype", node[3]));
      n.lists.push_back(entry);
    }
    nets.lists.push_back(n);
  };
  std::vector<std::vector<std::string>> ground, supply;
  for (int g = 1; g <= groups; ++g) {
    const std::string k = std::to_string(g);
    ground.push_back({"C" + k, "2"});
    ground.push_back({"U" + k, "4", "V-", "power_in"});
    supply.push_back({"U" + k, "8", "V+", "power_in"});
  }
  net("GND", ground);
  net("+3V3", supply);
  for (int g = 1; g <= groups; ++g) {
    const std::string k = std::to_string(g);
    net("Net-(R" + k + "-Pad1)", {{"R" + k, "1"}, {"U" + k, "1", "OUT", "output"}});
    net("/sheet" + k + "/IN", {{"R" + k, "2"}, {"U" + k, "2", "IN\\-", "input"}, {"J" + k, "1"}});
    net("SIG " + k, {{"C" + k, "1"}, {"J" + k, "2", "P2"}});
    net("unconnected-(U" + k + "-Pad3)", {{"U" + k, "3", "IN+", "input"}});
  }
  root.lists.push_back(nets);
  return Writer(layout).Write(root);
}

// The S-expression reader over `text` in memory: the design, or the error message.
std::string ReadPlainly(std::string text, const std::string& file = "board.net") {
  DesignBuilder builder;
  const ReadError error = ReadSexprNetlist(text, file, builder);
  if (!error.ok()) return error.Message();
  std::vector<std::string> warnings;
  Design design = builder.Finish(warnings);
  return Describe(design, warnings);
}

struct ReadOutcome {
  bool read = false;
  std::string design;  // as Describe gives it
};

// A scratch file that holds `text`, opened to read as the library opens its files, and gone
// with the object.
class FileOfText {
 public:
  FileOfText(const std::string& name, std::string_view text) : path_(ScratchPath(name)) {
    WriteFile(path_, text);
    fd_ = platform::OpenToRead(path_);
    EXPECT_GE(fd_, 0) << path_;
  }
  ~FileOfText() {
    if (fd_ >= 0) platform::CloseFile(fd_);
    std::remove(path_.c_str());
  }
  FileOfText(const FileOfText&) = delete;
  FileOfText& operator=(const FileOfText&) = delete;
  int fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// The split reading of `text`, from a file of its own.
ReadOutcome ReadInParallel(std::string_view text, const SplitOptions& options) {
  DesignBuilder builder;
  ReadOutcome outcome;
  {
    const FileOfText file("split.net", text);
    outcome.read = ReadSexprInParallel(file.fd(), text.size(), builder, options);
  }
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

// Pieces from a byte, which puts a cut at nearly every entry, to more than the whole file; one
// thread and several.
void ExpectSameDesignAsOneReader(const std::string& text, std::vector<size_t> pieces) {
  const std::string expected = ReadPlainly(text);
  ASSERT_TRUE(expected.starts_with("title:")) << expected;
  for (size_t piece_bytes : pieces) {
    for (unsigned threads : {1U, 4U}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece_bytes) + " bytes, " +
                   std::to_string(threads) + " threads");
      const ReadOutcome outcome = ReadInParallel(text, {piece_bytes, threads});
      EXPECT_TRUE(outcome.read);
      EXPECT_EQ(expected, outcome.design);
    }
  }
}

TEST(ParallelSexprReaderTest, ReadsGeneratedDesignsOfEachLayoutAsOneReaderDoes) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    ExpectSameDesignAsOneReader(GeneratedNetlist(layout.layout, 6), {1, 37, size_t{1} << 24});
    ExpectSameDesignAsOneReader(GeneratedNetlist(layout.layout, 400), {1000, 4096, 65536});
  }
  SCOPED_TRACE("Windows line ends");
  std::string crlf;
  for (const char c : GeneratedNetlist(Layout::kKiCad8, 6)) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  ExpectSameDesignAsOneReader(crlf, {1, 37});
}

TEST(ParallelSexprReaderTest, ReadsEveryRealNetlistAsOneReaderDoes) {
  int netlists = 0;
  for (const char* folder : {QUORBEL_TESTDATA_DIR, QUORBEL_SESSION_TESTDATA_DIR,
                             KICAD_FIXTURES_DIR}) {
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".net") continue;
      SCOPED_TRACE(entry.path().string());
      ExpectSameDesignAsOneReader(ReadWholeFile(entry.path().string()),
                                  {7, 97, 4096, size_t{1} << 24});
      ++netlists;
    }
  }
  EXPECT_GT(netlists, 0);
}

// A change to a netlist: its last `from` becomes `to`.
struct Edit {
  const char* what;
  std::string from, to;
};

void Apply(const Edit& edit, std::string& text) {
  if (edit.from.empty()) return;
  const size_t at = text.rfind(edit.from);
  ASSERT_NE(at, std::string::npos) << edit.what;
  text.replace(at, edit.from.size(), edit.to);
}

// What could put a cut elsewhere than between two entries of its list, and faults that only the
// whole file shows. With a cut at every entry, the reading gives up and leaves the builder as
// new; in larger pieces it may find the file sound, and then reads it as one reader does.
TEST(ParallelSexprReaderTest, GivesUpWhereACutMightFallAmiss) {
  const std::string base = GeneratedNetlist(Layout::kKiCad8, 3);
  const std::string last_node = "(node (ref \"U3\") (pin \"3\") (pinfunction \"IN+\")";
  const Edit cases[] = {
      {"a quoted atom that holds a line and an entry", "(value \"LM358\")",
       "(value \"LM358\n    (comp (ref \\\"X1\\\"))\n    (comp (ref \\\"X2\\\")) \")"},
      {"a quoted atom that holds a line and a net", "(value \"100n\")",
       "(value \"100n\n    (net (code \\\"99\\\")\n      \")"},
      {"an entry inside an entry", "(value \"Conn\")", "(value \"Conn\")\n    (comp (ref \"J9\"))"},
      {"an entry in a list the reader skips", "(library (logical",
       "(library\n    (comp (ref \"R9\"))\n    (logical"},
      {"an entry in the other list", "(libparts", "(libparts\n    (net (code \"77\"))"},
      {"a list of the same name elsewhere", "(tool \"Eeschema\")",
       "(tool \"Eeschema\")\n    (nets\n      (net (code \"9\") (node (ref \"R1\") (pin \"1\"))))"},
      {"a net directly under the root", "\n  (nets", "\n  (net (code \"8\"))\n  (nets"},
      {"a net code that is not a number", "(code \"7\")", "(code \"7x\")"},
      {"a node without its pin", "(node (ref \"C2\") (pin \"2\"))", "(node (ref \"C2\"))"},
      {"an unclosed entry", "(pin \"3\") (pinfunction \"IN+\") (pintype \"input\")))",
       "(pin \"3\") (pinfunction \"IN+\") (pintype \"input\"))"},
      {"a list closed early", "(comp (ref \"R2\")", ")\n    (comp (ref \"R2\")"},
      {"text after the root", last_node, ")) (export)\n    " + last_node},
      {"a file cut short", "(pintype \"input\")))))\n", "(pintype \"input\")))"},
      {"a quoted atom the file ends in", "(pintype \"input\")))))\n", "(pintype \"input"},
  };
  for (const Edit& c : cases) {
    std::string text = base;
    ASSERT_NO_FATAL_FAILURE(Apply(c, text));
    const std::string whole = ReadPlainly(text);
    for (size_t piece_bytes : {size_t{1}, size_t{64}, size_t{1} << 24}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece_bytes));
      const ReadOutcome outcome = ReadInParallel(text, {piece_bytes, 3});
      if (piece_bytes == 1) {
        EXPECT_FALSE(outcome.read);  // a cut at every line that looks like an entry
      }
      if (outcome.read) {
        EXPECT_TRUE(whole.starts_with("title:")) << whole;
        EXPECT_EQ(whole, outcome.design);
      } else {
        EXPECT_EQ(EmptyDesign(), outcome.design);
      }
    }
  }
}

// Each layout's entry lines are cuts: a quoted atom that holds a line break and a line shaped
// like an entry of that layout makes a reading cut at every entry give up, while one piece for
// the whole file, which takes no cut after its first, reads it.
TEST(ParallelSexprReaderTest, CutsAtTheEntryLinesOfEachLayout) {
  struct Case {
    Layout layout;
    std::string value, with_entry_line;
  };
  const Case cases[] = {
      {Layout::kKiCad5, "(value LM358)", "(value \"LM358\n    (net (code 5) \")"},
      {Layout::kKiCad8, "(value \"LM358\")", "(value \"LM358\n    (libpart (lib \\\"x\\\")\")"},
      {Layout::kKiCad10, "(value \"LM358\")", "(value \"LM358\n\t\t(comp\n\t\t\t\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kLayouts[static_cast<int>(c.layout)].name);
    std::string text = GeneratedNetlist(c.layout, 3);
    ASSERT_NO_FATAL_FAILURE(Apply({"a quoted entry line", c.value, c.with_entry_line}, text));
    const std::string whole = ReadPlainly(text);
    ASSERT_TRUE(whole.starts_with("title:")) << whole;
    EXPECT_FALSE(ReadInParallel(text, {1, 2}).read);
    const ReadOutcome one_piece = ReadInParallel(text, {size_t{1} << 24, 2});
    EXPECT_TRUE(one_piece.read);
    EXPECT_EQ(whole, one_piece.design);
  }
}

// No proper prefix of a netlist reads in pieces, except one that lacks only trailing blanks, which
// reads as the whole; and a prefix that does not read leaves the builder as it was. One test for
// each layout, so that they run side by side.
class EveryPrefixTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EveryPrefixTest, NoPrefixOfANetlistReadsInPieces) {
  const std::string whole = GeneratedNetlist(GetParam().layout, 1);
  const size_t complete = whole.find_last_not_of(" \t\r\n") + 1;
  const std::string expected = ReadPlainly(whole);
  for (size_t length = 1; length < whole.size(); ++length) {
    const ReadOutcome outcome = ReadInParallel(whole.substr(0, length), {61, 1});
    EXPECT_EQ(length >= complete, outcome.read) << "prefix of " << length << " bytes";
    EXPECT_EQ(length >= complete ? expected : EmptyDesign(), outcome.design)
        << "prefix of " << length << " bytes";
    if (::testing::Test::HasFailure()) return;  // one broken prefix tells enough
  }
}

std::string LayoutName(const ::testing::TestParamInfo<LayoutCase>& info) {
  constexpr const char* kNames[] = {"KiCad5", "KiCad8", "KiCad10"};
  return kNames[static_cast<int>(info.param.layout)];
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryPrefixTest, ::testing::ValuesIn(kLayouts), LayoutName);

// The reading builds into a builder of its own: the caller's builder takes the design only when
// the file is read, and keeps what it held when the reading gives up.
TEST(ParallelSexprReaderTest, HandsTheBuilderOverOnlyWhenItReads) {
  const std::string sound = GeneratedNetlist(Layout::kKiCad10, 3);
  std::string faulty = sound;
  faulty.replace(faulty.rfind("(code \"2\")"), 10, "(code \"two\")");
  struct Case {
    const char* why;
    const std::string& text;
    bool read;
  };
  const Case cases[] = {{"sound", sound, true}, {"with a fault", faulty, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DesignBuilder builder;
    builder.AddComponent(ComponentRecord{"X9", "held", "", "", "", ""});
    {
      const FileOfText file("handed-over.net", c.text);
      ASSERT_GE(file.fd(), 0);
      EXPECT_EQ(c.read, ReadSexprInParallel(file.fd(), c.text.size(), builder, {1, 2}));
    }
    std::vector<std::string> warnings;
    const Design design = builder.Finish(warnings);
    DesignBuilder held;
    held.AddComponent(ComponentRecord{"X9", "held", "", "", "", ""});
    std::vector<std::string> held_warnings;
    const Design held_design = held.Finish(held_warnings);
    const std::string expected =
        c.read ? ReadPlainly(c.text) : Describe(held_design, held_warnings);
    EXPECT_EQ(expected, Describe(design, warnings));
  }
}

// A file large enough for the library to read in pieces reads the same as in one piece, and a
// fault in it is told exactly as the ordinary reader tells it, with the same line and column.
TEST(ParallelSexprReaderTest, LargeFilesReadAsOneReaderReadsThem) {
  struct Case {
    Layout layout;
    Edit edit;
  };
  const Case cases[] = {
      {Layout::kKiCad5, {"as it is", "", ""}},
      {Layout::kKiCad5, {"with a net code that is not a number", "(code 3000)", "(code 3000x)"}},
      {Layout::kKiCad8, {"as it is", "", ""}},
      {Layout::kKiCad8,
       {"with a quoted atom that spans cuts", "(value \"LM358\")",
        "(value \"LM358\n    (comp (ref \\\"X1\\\"))\n    (comp (ref \\\"X2\\\"))\")"}},
      {Layout::kKiCad8,
       {"with a stray parenthesis", "(comp (ref \"R900\")", ") (comp (ref \"R900\")"}},
      {Layout::kKiCad8, {"cut short", "(pintype \"input\")))))\n", "(pintype \"input\")))\n"}},
      {Layout::kKiCad10, {"as it is", "", ""}},
      {Layout::kKiCad10,
       {"with a node without its pin", "(pin \"2\")\n\t\t\t\t(pinfunction \"IN\\\\-\")",
        "(pinfunction \"IN\\\\-\")"}},
      {Layout::kKiCad10, {"cut short", "\t\t)\n\t)\n)\n", "\t\t)\n"}},
  };
  // Above the size from which the library reads a netlist in pieces, 1 MiB.
  std::vector<std::string> designs;
  for (const LayoutCase& layout : kLayouts) {
    designs.push_back(GeneratedNetlist(layout.layout, 1200));
    ASSERT_GT(designs.back().size(), size_t{1} << 20) << layout.name;
  }
  const std::string path = ScratchPath("large.net");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kLayouts[static_cast<int>(c.layout)].name) + ", " + c.edit.what);
    std::string text = designs[static_cast<size_t>(c.layout)];
    ASSERT_NO_FATAL_FAILURE(Apply(c.edit, text));
    WriteFile(path, text);
    if (c.edit.from.empty()) {
      EXPECT_TRUE(ReadInParallel(text, {0, 2}).read);
    }
    EXPECT_EQ(ReadPlainly(text, path), ReadAndDescribe(path));
  }
  std::remove(path.c_str());
}

// A prefix of a file large enough to be read in pieces fails with the message, line and column
// of the ordinary reading: prefixes that end at a cut, just after one, inside a quoted atom and
// at stretches throughout the file.
TEST(ParallelSexprReaderTest, EveryPrefixOfALargeFileFailsAsTheOrdinaryReadingDoes) {
  const std::string whole = GeneratedNetlist(Layout::kKiCad10, 800);
  ASSERT_GT(whole.size(), size_t{1} << 20);
  std::vector<size_t> lengths;
  for (size_t k = 1; k < 24; ++k) lengths.push_back(whole.size() / 24 * k + k % 7);
  const size_t cut = whole.find("\n\t\t(net\n", whole.size() / 2);
  ASSERT_NE(cut, std::string::npos);
  for (size_t length : {cut, cut + 1, cut + 3, cut + 4, cut + 7, cut + 20}) {
    lengths.push_back(length);
  }
  lengths.push_back(whole.find("\"", cut) + 2);  // inside the net's code
  lengths.push_back(whole.size() - 3);
  const std::string path = ScratchPath("large-prefix.net");
  for (size_t length : lengths) {
    SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
    const std::string prefix = whole.substr(0, length);
    WriteFile(path, prefix);
    const std::string expected = ReadPlainly(prefix, path);
    EXPECT_TRUE(expected.starts_with(path + ":")) << expected;
    EXPECT_EQ(expected, ReadAndDescribe(path));
  }
  std::remove(path.c_str());
}

// Stretches far longer than a piece without a cut: a file with no entries at all, one net of
// tens of thousands of nodes, which no cut can split, after a component whose value alone is
// longer than the blocks a piece is read in, and a file all on one line.
TEST(ParallelSexprReaderTest, ReadsLongStretchesWithoutCuts) {
  std::string no_entries = "(export (version \"E\")\n  (design";
  while (no_entries.size() < (size_t{2} << 20)) {
    no_entries += "\n    (source \"/home/designer/board/sheet.kicad_sch\")";
  }
  no_entries += "))\n";

  constexpr int kParts = 30000;
  std::string one_net = "(export (version \"E\")\n  (components";
  one_net += "\n    (comp (ref \"C0\") (value \"" + std::string(600 * 1024, 'v') + "\"))";
  for (int k = 1; k <= kParts; ++k) {
    one_net += "\n    (comp (ref \"C" + std::to_string(k) + "\") (value \"100n\"))";
  }
  one_net += ")\n  (nets\n    (net (code \"1\") (name \"GND\")";
  for (int k = 1; k <= kParts; ++k) {
    one_net += "\n      (node (ref \"C" + std::to_string(k) + "\") (pin \"1\"))";
  }
  one_net += ")\n    (net (code \"2\") (name \"/last\"))))\n";

  std::string one_line = GeneratedNetlist(Layout::kKiCad5, 200);
  for (char& c : one_line) {
    if (c == '\n') c = ' ';
  }

  for (const std::string* text : {&no_entries, &one_net, &one_line}) {
    ExpectSameDesignAsOneReader(*text, {4096, 64 * 1024});
  }
}

}  // namespace
}  // namespace quorbel
