// End-to-end runs of corvane through its terminal form: the wire list it writes, the session
// log on standard error, the closing box on standard output and the exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "RunProgram.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr char kPrompts[] =
    "Output Filename: Sort Nets by Net Name [y/N]: "
    "Do not output pin numbers for Grid Array parts [y/N]: ";
constexpr char kWarningsBox[] = "Corvane: Netlister reported warnings -- check Session Log\n";
constexpr char kHeading[] =
    "  NODE  REFERENCE    PIN #   PIN NAME           PIN TYPE       PART VALUE";

struct Options {
  bool sort = false;
  bool omit = false;
};

struct WireListRun {
  testing_support::RunResult result;
  std::string wire_list;  // the output file; empty when none was written
};

// Runs corvane on `design` in an empty environment, so the dialog is the terminal form, and
// answers its three questions.
WireListRun RunCorvane(const std::string& design, Options options) {
  TempDir dir;
  std::string answers = "out.wir\n";
  answers += options.sort ? "y\n" : "n\n";
  answers += options.omit ? "y\n" : "n\n";
  WireListRun run;
  run.result = RunProgram(CORVANE_PROGRAM, {design}, answers, dir.path(), {});
  if (Exists(dir.File("out.wir"))) run.wire_list = ReadFile(dir.File("out.wir"));
  return run;
}

std::string DesignPath(const std::string& name) { return std::string(CORVANE_DESIGNS_DIR) + "/" + name; }
std::string Expected(const std::string& name) {
  return ReadFile(std::string(CORVANE_EXPECTED_DIR) + "/" + name);
}

// Splits on "\r\n"; the text after the last line end (normally nothing) is dropped.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::vector<std::string> LfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---------------------------------------------------------------------------------------------
// Golden runs on the designs of this folder.

struct GoldenCase {
  const char* design;
  Options options;
  const char* expected;  // base name of the .wir and .log files
  bool warnings;
};

// Names the case in failure messages and in CTest's list.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.design << " -> " << c.expected; }

class GoldenTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, WritesTheExpectedWireListAndLog) {
  const GoldenCase& c = GetParam();
  const WireListRun run = RunCorvane(DesignPath(c.design), c.options);
  EXPECT_EQ(run.wire_list, Expected(std::string(c.expected) + ".wir"));
  EXPECT_EQ(run.result.err, Expected(std::string(c.expected) + ".log"));
  EXPECT_EQ(run.result.out, std::string(kPrompts) + (c.warnings ? kWarningsBox : ""));
  EXPECT_EQ(run.result.exit_status, 0);

  // The same run as a filter, standard input to standard output with the options as flags:
  // the same bytes, and the closing box after the log on standard error.
  std::vector<std::string> args = {"-o", "-", "-"};
  if (c.options.sort) args.insert(args.begin(), "--sort-nets");
  if (c.options.omit) args.insert(args.begin(), "--omit-grid-array-pins");
  const testing_support::RunResult filter =
      RunProgram(CORVANE_PROGRAM, args, ReadFile(DesignPath(c.design)));
  EXPECT_EQ(filter.exit_status, 0);
  EXPECT_EQ(filter.out, Expected(std::string(c.expected) + ".wir"));
  EXPECT_EQ(filter.err,
            Expected(std::string(c.expected) + ".log") + (c.warnings ? kWarningsBox : ""));
}

INSTANTIATE_TEST_SUITE_P(
    Designs, GoldenTest,
    testing::Values(GoldenCase{"mixed.net", {false, false}, "mixed-default", true},
                    GoldenCase{"mixed.net", {true, false}, "mixed-sorted", true},
                    GoldenCase{"mixed.net", {false, true}, "mixed-omit", true},
                    GoldenCase{"bare.net", {true, true}, "bare", false},
                    // Parts that share a reference, one without any, and empty pin numbers:
                    // every part keeps its row, and the nodes go to the first of a reference.
                    GoldenCase{"unannotated.net", {false, false}, "unannotated", true},
                    // Cyrillic, CJK, Greek and accented texts in every column and the title
                    // block: each column holds its width in characters, cut between them.
                    GoldenCase{"utf8.net", {false, false}, "utf8", true},
                    GoldenCase{"utf8.net", {true, true}, "utf8-sorted-omit", true},
                    // The same design as KiCad's XML netlist, some characters as references.
                    GoldenCase{"utf8.xml", {false, false}, "utf8", true},
                    // References that the column cuts to one text: each later one named
                    // beside the first of its cut, once, a second part of one reference not.
                    GoldenCase{"same-cut.net", {false, false}, "same-cut", true}),
    [](const testing::TestParamInfo<GoldenCase>& info) {
      std::string name = info.param.expected;
      if (std::string_view(info.param.design).ends_with(".xml")) name += "_xml";
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// ---------------------------------------------------------------------------------------------
// Where each column cuts and warns: one part with one pin on one net, built per case.

struct FitCase {
  const char* why;
  std::string value, reference, footprint, pin_number, pin_name;
  bool omit;
  // What each cut column shows, before it is filled out with spaces, and the third column.
  std::string value_column, reference_column, third_column, pin_number_column, pin_name_column;
  std::string warnings;  // session log lines between "Initializing" and "Done"
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string OnePartDesign(const FitCase& c) {
  return "(export (version \"E\")\n"
         "  (design (source \"fit.kicad_sch\") (sheet (number \"1\") (name \"/\") (tstamps \"/\")\n"
         "    (title_block (title \"Fit\"))))\n"
         "  (components\n"
         "    (comp (ref " + Quoted(c.reference) + ") (value " + Quoted(c.value) + ")" +
         (c.footprint.empty() ? "" : " (footprint " + Quoted(c.footprint) + ")") + "))\n" +
         "  (nets\n"
         "    (net (code \"1\") (name \"SIG\")\n"
         "      (node (ref " + Quoted(c.reference) + ") (pin " + Quoted(c.pin_number) +
         ") (pinfunction " + Quoted(c.pin_name) + ") (pintype \"input\")))))\n";
}

// How many columns `text` takes: its characters where it is UTF-8, else its bytes.
size_t Columns(const std::string& text) {
  size_t characters = 0;
  for (size_t at = 0; at < text.size(); ++characters) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t size =
        lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (size == 0 || at + size > text.size()) return text.size();
    for (size_t k = 1; k < size; ++k) {
      if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return text.size();
    }
    at += size;
  }
  return characters;
}

std::string Pad(const std::string& text, size_t width) {
  return text + std::string(width - std::min(width, Columns(text)), ' ');
}

std::string NameWarning(const std::string& whole, const std::string& cut) {
  return "WARNING: Name is too long '" + whole + "', truncated to " + cut + "\n";
}

std::string ReferenceWarning(const std::string& whole, const std::string& cut) {
  return "WARNING: Reference is too long '" + whole + "', truncated to " + cut + "\n";
}

TEST(FitTest, CutsEachColumnAtItsWidthAndWarnsOnlyWhenItCuts) {
  const std::string v29 = std::string(28, 'v') + "X";
  const std::string v30 = v29 + "Y";
  // Longer than a symbol buffer: where the text is written whole it must not stop at 255.
  const std::string long_value = std::string(299, 'w') + "Z";
  const std::string long_footprint = std::string(299, 'f') + "Z";
  std::string cyrillic29, han15;  // 29 characters in 58 bytes, 15 in 45
  for (int i = 0; i < 29; ++i) cyrillic29 += "\xd0\xb6";
  for (int i = 0; i < 15; ++i) han15 += "\xe5\x85\x89";
  const std::string latin1_30 = "R\xe9sistance de pr\xe9" "cision 0,25 W";
  const std::vector<FitCase> cases = {
      {"every text exactly at its width", v29, "REF456789", "FP", "1234567", "NAME56789012345",
       false, v29, "REF456789", "FP", "1234567", "NAME56789012345", ""},
      {"value one over", v30, "R1", "", "1", "N", false,  //
       v29, "R1", v29, "1", "N", NameWarning(v30, v29)},
      {"reference one over", "V", "REF4567890", "", "1", "N", false,  //
       "V", "REF456789", Pad("V", 29), "1", "N", ReferenceWarning("REF4567890", "REF456789")},
      {"empty value and footprint", "", "R1", "", "1", "", false,  //
       "", "R1", Pad("", 29), "1", "", ""},
      {"pin number one over", "V", "R1", "FP", "12345678", "N", false,  //
       "V", "R1", "FP", "1234567", "N", NameWarning("12345678", "1234567")},
      {"pin name one over", "V", "R1", "FP", "1", "NAME567890123456", false,  //
       "V", "R1", "FP", "1", "NAME56789012345",
       NameWarning("NAME567890123456", "NAME56789012345")},
      {"all over: value before reference, number before name", v30, "REF4567890", "FP",
       "12345678", "NAME567890123456", false,  //
       v29, "REF456789", "FP", "1234567", "NAME56789012345",
       NameWarning(v30, v29) + ReferenceWarning("REF4567890", "REF456789") +
           NameWarning("12345678", "1234567") +
           NameWarning("NAME567890123456", "NAME56789012345")},
      {"texts longer than a buffer", long_value, "R1", long_footprint, "1", "N", false,
       long_value.substr(0, 29), "R1", long_footprint, "1", "N",
       NameWarning(long_value, long_value.substr(0, 29))},
      {"grid-array pin number omitted, however long, without a warning", "V", "U1", "FP",
       "AB12345678", "N", true,  //
       "V", "U1", "FP", "", "N", ""},
      {"digits-only pin number kept and warned about with the option set", "V", "U1", "FP",
       "123456789", "N", true,  //
       "V", "U1", "FP", "1234567", "N", NameWarning("123456789", "1234567")},
      {"grid-array pin number written and warned about without the option", "V", "U1", "FP",
       "AB12345678", "N", false,  //
       "V", "U1", "FP", "AB12345", "N", NameWarning("AB12345678", "AB12345")},
      // Columns count characters where a text is UTF-8, so a text of two-byte characters
      // that fits its width in characters is neither cut nor warned about.
      {"UTF-8 texts exactly at their widths in characters", cyrillic29, "R\xc3\xa9sistanc",
       "", "\xe2\x91\xa0\xe2\x91\xa1", han15, false,  //
       cyrillic29, "R\xc3\xa9sistanc", cyrillic29, "\xe2\x91\xa0\xe2\x91\xa1", han15, ""},
      {"UTF-8 texts one character over, cut between characters", cyrillic29 + "\xd1\x8f",
       "R\xc3\xa9sistance", "FP", "1234567\xc3\xa9", han15 + "\xe5\x8f\x91", false,  //
       cyrillic29, "R\xc3\xa9sistanc", "FP", "1234567", han15,
       NameWarning(cyrillic29 + "\xd1\x8f", cyrillic29) +
           ReferenceWarning("R\xc3\xa9sistance", "R\xc3\xa9sistanc") +
           NameWarning("1234567\xc3\xa9", "1234567") +
           NameWarning(han15 + "\xe5\x8f\x91", han15)},
      // An older design in an 8-bit code page is counted and cut byte by byte, as always.
      {"8-bit texts counted in bytes", latin1_30, "R\xe9sistance", "", "1", "Entr\xe9" "e", false,
       latin1_30.substr(0, 29), "R\xe9sistanc", latin1_30.substr(0, 29), "1", "Entr\xe9" "e",
       NameWarning(latin1_30, latin1_30.substr(0, 29)) +
           ReferenceWarning("R\xe9sistance", "R\xe9sistanc")},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    const std::string design = dir.File("fit.net");
    WriteFile(design, OnePartDesign(c));
    const WireListRun run = RunCorvane(design, {false, c.omit});

    const std::string component_row =
        Pad(c.value_column, 29) + " " + Pad(c.reference_column, 9) + " " + c.third_column;
    const std::string pin_row = std::string(8, ' ') + Pad(c.reference_column, 9) +
                                std::string(7, ' ') + Pad(c.pin_number_column, 8) +
                                Pad(c.pin_name_column, 15) + " " + "Input          " + c.value;
    const std::vector<std::string> lines = CrLfLines(run.wire_list);
    ASSERT_EQ(lines.size(), 20u) << run.wire_list << run.result.err;
    EXPECT_EQ(lines[11] + "\n" + lines[17] + "\n" + lines[18],
              component_row + "\n[00001] SIG\n" + pin_row);
    EXPECT_EQ(run.result.err, "Initializing\n" + c.warnings + "Done\n");
    EXPECT_EQ(run.result.out, std::string(kPrompts) + (c.warnings.empty() ? "" : kWarningsBox));
    EXPECT_EQ(run.result.exit_status, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Every real KiCad netlist, with every combination of the two options.

struct Manifest {
  std::string file;
  size_t components = 0;
  size_t nets = 0;
};

std::vector<Manifest> ReadManifest(const std::string& dir) {
  std::vector<Manifest> entries;
  std::ifstream in(dir + "/MANIFEST.tsv");
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    if (fields.size() < 11) continue;
    entries.push_back({fields[0], std::stoul(fields[8]), std::stoul(fields[9])});
  }
  return entries;
}

bool IsPinNumberField(const std::string& field) {
  return std::all_of(field.begin(), field.end(), [](unsigned char ch) { return std::isdigit(ch); });
}

// The parts of a wire list that the fixture runs compare across options.
struct Parsed {
  std::vector<std::string> components;
  std::vector<std::vector<std::string>> nets;  // net line, then its pin rows
};

// Checks the layout of a whole wire list and returns its rows.
Parsed CheckLayout(const std::string& wire_list, size_t components, size_t nets) {
  Parsed parsed;
  // Every line ends in CR LF: no bare LF, no bare CR, nothing after the last line end.
  size_t crlf = 0, lf = 0, cr = 0;
  for (size_t i = 0; i < wire_list.size(); ++i) {
    if (wire_list[i] == '\n') ++lf;
    if (wire_list[i] == '\r') ++cr;
    if (wire_list.compare(i, 2, "\r\n") == 0) ++crlf;
  }
  EXPECT_EQ(lf, crlf);
  EXPECT_EQ(cr, crlf);
  EXPECT_TRUE(wire_list.ends_with("\r\n\r\n"));

  const std::vector<std::string> lines = CrLfLines(wire_list);
  if (lines.size() < 16) {
    ADD_FAILURE() << "too short:\n" << wire_list;
    return parsed;
  }
  EXPECT_EQ(lines[0], "Wire List");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2].substr(46, 9), "Revised: ");
  EXPECT_EQ(lines[3].substr(46, 10), "Revision: ");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "<<< Component List >>>");
  size_t i = 11;
  for (; i < lines.size() && !lines[i].empty(); ++i) {
    const std::string& row = lines[i];
    EXPECT_GE(row.size(), 41u) << row;
    EXPECT_TRUE(row.size() >= 41 && row[29] == ' ' && row[39] == ' ') << row;
    parsed.components.push_back(row);
  }
  EXPECT_EQ(parsed.components.size(), components);
  const std::vector<std::string> headings = {"", "<<< Wire List >>>", "", kHeading, ""};
  for (const std::string& heading : headings) {
    EXPECT_EQ(i < lines.size() ? lines[i] : "(end)", heading);
    ++i;
  }
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) {
      EXPECT_FALSE(parsed.nets.empty() || parsed.nets.back().empty()) << "stray blank line " << i;
      parsed.nets.emplace_back();
      continue;
    }
    if (parsed.nets.empty() || parsed.nets.back().empty()) {
      // A net line: "[", the node number at width 5, "] ".
      if (parsed.nets.empty()) parsed.nets.emplace_back();
      EXPECT_TRUE(line.size() >= 8 && line[0] == '[' && line.compare(6, 2, "] ") == 0 &&
                  IsPinNumberField(line.substr(1, 5)))
          << line;
    } else {
      // A pin row: the fixed columns between the fitted texts.
      EXPECT_GE(line.size(), 63u) << line;
      EXPECT_TRUE(line.size() >= 63 && line.compare(0, 8, "        ") == 0 &&
                  line.compare(17, 7, "       ") == 0 && line[31] == ' ' && line[47] == ' ')
          << line;
    }
    parsed.nets.back().push_back(line);
  }
  // The last blank line opened no net.
  if (!parsed.nets.empty() && parsed.nets.back().empty()) parsed.nets.pop_back();
  EXPECT_EQ(parsed.nets.size(), nets);
  return parsed;
}

// The session log: the library's own warnings while it reads the design, then "Initializing",
// the format's warnings and "Done". Returns whether the format warned.
bool CheckLog(const std::string& log) {
  const std::vector<std::string> lines = LfLines(log);
  EXPECT_TRUE(log.ends_with("\n"));
  auto start = std::find(lines.begin(), lines.end(), "Initializing");
  EXPECT_NE(start, lines.end()) << log;
  EXPECT_TRUE(!lines.empty() && lines.back() == "Done") << log;
  bool warned = false;
  for (auto it = lines.begin(); it != lines.end(); ++it) {
    if (it == start || it + 1 == lines.end()) continue;
    EXPECT_TRUE(it->starts_with("WARNING: ")) << *it;
    if (it > start) warned = true;
  }
  return warned;
}

TEST(FixturesTest, EveryKicadNetlistGivesAWellFormedWireList) {
  const std::string dir = KICAD_FIXTURES_DIR;
  if (!Exists(dir + "/MANIFEST.tsv")) GTEST_SKIP() << "no fixtures at " << dir;
  const std::vector<Manifest> manifest = ReadManifest(dir);
  ASSERT_FALSE(manifest.empty());
  for (const Manifest& entry : manifest) {
    Parsed by_option[2][2];
    for (int sort = 0; sort < 2; ++sort) {
      for (int omit = 0; omit < 2; ++omit) {
        SCOPED_TRACE(entry.file + (sort ? " sorted" : "") + (omit ? " omitting" : ""));
        const WireListRun run = RunCorvane(dir + "/" + entry.file, {sort == 1, omit == 1});
        EXPECT_EQ(run.result.exit_status, 0) << run.result.err;
        by_option[sort][omit] = CheckLayout(run.wire_list, entry.components, entry.nets);
        const bool warned = CheckLog(run.result.err);
        EXPECT_EQ(run.result.out, std::string(kPrompts) + (warned ? kWarningsBox : ""));
      }
    }
    SCOPED_TRACE(entry.file);
    // The options change nothing in the component list.
    EXPECT_EQ(by_option[1][1].components, by_option[0][0].components);
    // Sorting only reorders the net blocks.
    for (int omit = 0; omit < 2; ++omit) {
      auto unsorted = by_option[0][omit].nets, sorted = by_option[1][omit].nets;
      std::sort(unsorted.begin(), unsorted.end());
      std::sort(sorted.begin(), sorted.end());
      EXPECT_TRUE(unsorted == sorted) << "sorting changed the net blocks";
    }
    // Omitting changes only pin numbers that are not all digits, into eight spaces.
    const auto& written = by_option[0][0].nets;
    const auto& omitted = by_option[0][1].nets;
    ASSERT_EQ(written.size(), omitted.size());
    for (size_t n = 0; n < written.size(); ++n) {
      ASSERT_EQ(written[n].size(), omitted[n].size());
      for (size_t r = 1; r < written[n].size(); ++r) {
        const std::string& full = written[n][r];
        const std::string& cut = omitted[n][r];
        if (full == cut) continue;
        std::string number = full.substr(24, 7);
        number.erase(number.find_last_not_of(' ') + 1);
        EXPECT_FALSE(IsPinNumberField(number)) << full;
        EXPECT_EQ(cut, full.substr(0, 24) + "        " + full.substr(32)) << full;
      }
    }
  }
}

}  // namespace
