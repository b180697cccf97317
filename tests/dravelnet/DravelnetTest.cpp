// End-to-end runs of dravelnet through its terminal form, with an empty environment.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

// Runs the dravelnet program on design files and compares its exit status, standard output,
// session log and netlist with what is expected. A run goes through RunDravelnet, which answers
// the output prompt and brings the written file back as text, so the tests work on strings alone.
// One test compares whole files byte for byte, one builds its designs in memory to probe the gap
// limit, and one takes real KiCad files, for which CheckNetlist tests only structure and part
// count. The two constants are the exact standard output texts: the prompt, followed by the
// warnings box when a run warned.
const std::string kPrompt = "Output Filename: ";
const std::string kWarningsBox = "dravelnet: Netlister reported warnings -- check Session Log\n";

// Holds the file's content rather than its path, because the folder object of the run is local to
// RunDravelnet and is gone when the caller looks.
struct Outcome {
  RunResult result;
  std::string netlist;
};

// The program runs in a fresh folder and gets "out.net" as the typed answer to its prompt, so the
// relative name lands there. A relative `design` would be looked up from that folder too, so
// callers should pass a full path.
Outcome RunDravelnet(const std::string& design) {
  TempDir dir;
  Outcome run;
  run.result = RunProgram(DRAVELNET_PROGRAM, {design}, "out.net\n", dir.path(), {});
  run.netlist = ReadFile(dir.File("out.net"));
  return run;
}

// Cuts `text` at each `end`, which must not be empty or the search would never advance. Empty
// pieces between two ends are kept, but a final end opens no further piece: "a\r\n\r\n" gives "a"
// and "", and an empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size()) {
    lines.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A text shorter than the prefix compares unequal, so no length check is needed.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The length check must come first: for a shorter text the subtraction would wrap round and
// compare would throw.
bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Each design under designs/ has its netlist (NAME.out) and session log (NAME.log) under
// expected/, worked out from the format's rules, not taken from a run.
struct GoldenCase {
  // The stem shared by the design, its expected netlist and its expected log.
  const char* name;
  bool warns;  // the closing box is the warnings box
  const char* why;
};

TEST(Dravelnet, GoldenDesigns) {
  const GoldenCase cases[] = {
      {"names", true,
       "legal names as they stand, illegal ones as X and the node number, KiCad-named nets "
       "as X, unconnected ones as ?k; each illegal name warned once"},
      {"gaps", false,
       "gap rows: 1-2-3, 1-4, 3 after a part ending at 4, 2 and 02, 1-2-2A-5, 007 then 9, "
       "0 and A1; one counter shared by gap rows and unconnected nets"},
      {"bigpins", true,
       "a gap beyond 100000 pins warns instead of writing rows; 2147483647 followed by a pin "
       "of the same value; pin numbers above 2147483647 have no gap rows"},
      {"noparts", false, "a design without parts or title block: the header and the last line"},
      {"pinless", false, "a part without pins between two with pins; an empty title block"},
      {"unannotated", true,
       "every part of a shared reference keeps its block, the later ones without pins; an "
       "empty reference and an empty pin number, which sorts first with the value 0"},
      {"utf8", true,
       "Cyrillic, CJK, Greek and accented texts: the title fitted to 46 characters, cut "
       "between them; names outside ASCII are illegal, their warnings quote them whole"},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.why);
    const std::string design = std::string(DRAVELNET_DESIGNS_DIR) + "/" + c.name + ".net";
    const std::string expected = std::string(DRAVELNET_EXPECTED_DIR) + "/" + c.name;
    const Outcome run = RunDravelnet(design);
    EXPECT_EQ(run.result.exit_status, 0);
    EXPECT_EQ(run.result.out, kPrompt + (c.warns ? kWarningsBox : ""));
    EXPECT_EQ(run.result.err, ReadFile(expected + ".log"));
    EXPECT_EQ(run.netlist, ReadFile(expected + ".out"));

    // The same design as a filter, standard input to standard output: the same bytes, and the
    // closing box after the log on standard error.
    const testing_support::RunResult filter =
        testing_support::RunProgram(DRAVELNET_PROGRAM, {"-o", "-", "-"}, ReadFile(design));
    EXPECT_EQ(filter.exit_status, 0);
    // Standard output must be the netlist and nothing more, so a prompt printed in this mode would
    // fail here.
    EXPECT_EQ(filter.out, ReadFile(expected + ".out"));
    EXPECT_EQ(filter.err, ReadFile(expected + ".log") + (c.warns ? kWarningsBox : ""));
  }
}

// A gap of exactly 100000 missing pins is still written row by row; one more is not.
TEST(Dravelnet, GapLimit) {
  // The pin is passed as text, not as a number, so that a leading zero reaches the program.
  const auto design = [](const char* pin) {
    return std::string(
               "(export (version \"E\")\n"
               "  (components (comp (ref \"J1\") (value \"X\") (tstamps \"00000001\")))\n"
               "  (nets (net (code \"1\") (name \"S\") (node (ref \"J1\") (pin \"") +
           pin + "\")))))\n";
  };
  const std::string header =
      "( { Ravik/Dravel Netlist Format\r\n" + std::string(46, ' ') + "Revised: \r\n" +
      std::string(46, ' ') + "Revision: \r\n\r\n\r\n\r\n\r\n\r\n\r\nTime Stamp - }\r\n";

  TempDir dir;
  WriteFile(dir.File("limit.net"), design("100001"));
  Outcome run = RunDravelnet(dir.File("limit.net"));
  std::string expected = header + " ( 00000001 X J1 X\r\n";
  // With 100001 as the only pin, 1 to 100000 are missing. The counter starts at 1 with the first
  // of them, so the pin number and the ?k number agree in every row.
  for (int k = 1; k <= 100000; ++k) {
    expected += "  ( " + std::to_string(k) + " ?" + std::to_string(k) + " )\r\n";
  }
  expected += "  ( 100001 S )\r\n )\r\n)\r\n";
  EXPECT_EQ(run.result.out, kPrompt);
  EXPECT_EQ(run.result.err, "Creating Netlist...\nDone\n");
  // Compared as a plain truth value so that a failure does not print both texts of some 100000
  // rows.
  EXPECT_TRUE(run.netlist == expected) << "the 100000 gap rows differ";

  // The value is 100002, so pins 1 to 100001 are missing, one beyond the limit. The leading zero
  // does not change the value but must come back in both the warning and the pin row.
  WriteFile(dir.File("over.net"), design("0100002"));
  run = RunDravelnet(dir.File("over.net"));
  EXPECT_EQ(run.result.out, kPrompt + kWarningsBox);
  EXPECT_EQ(run.result.err,
            "Creating Netlist...\n"
            "WARNING: Pin number 0100002 of part J1 leaves a gap of 100001 pins; no "
            "placeholders written\n"
            "Done\n");
  EXPECT_EQ(run.netlist, header + " ( 00000001 X J1 X\r\n  ( 0100002 S )\r\n )\r\n)\r\n");
}

// The component counts of the fixture files, from their MANIFEST.
std::map<std::string, int> ManifestComponents(const std::string& dir) {
  std::map<std::string, int> counts;
  std::istringstream manifest(ReadFile(dir + "/MANIFEST.tsv"));
  std::string line;
  std::getline(manifest, line);
  const std::vector<std::string> head = SplitLines(line, "\t");
  // The column is found by its heading, so others may be added or moved. Without that heading the
  // index equals the number of headings, and rows no longer than the heading line are passed over.
  const auto column = std::find(head.begin(), head.end(), "components") - head.begin();
  while (std::getline(manifest, line)) {
    const std::vector<std::string> fields = SplitLines(line, "\t");
    // Shorter rows are left out of the map; a file named only in such a row then fails the
    // caller's MANIFEST check.
    if (fields.size() > static_cast<size_t>(column)) {
      counts[fields[0]] = std::stoi(fields[column]);
    }
  }
  return counts;
}

// What must hold of the netlist of any real design.
void CheckNetlist(const std::string& netlist, int components) {
  // A failed ASSERT leaves only this function, so the caller goes on to its next file.
  ASSERT_TRUE(EndsWith(netlist, "\r\n"));
  for (size_t i = 0; i < netlist.size(); ++i) {
    if (netlist[i] == '\n') {
      ASSERT_TRUE(i > 0 && netlist[i - 1] == '\r') << "LF alone at " << i;
    } else if (netlist[i] == '\r') {
      ASSERT_TRUE(i + 1 < netlist.size() && netlist[i + 1] == '\n') << "CR alone at " << i;
    }
  }
  const std::vector<std::string> lines = SplitLines(netlist, "\r\n");
  // Ten header lines, 0 to 9, and the closing ")" are the least a netlist has; the fixed indexes
  // below rely on it.
  ASSERT_GE(lines.size(), 11u);
  EXPECT_EQ(lines[0], "( { Ravik/Dravel Netlist Format");
  // The first 46 bytes belong to the title text, so the label is looked for right behind them,
  // whatever the title says.
  EXPECT_EQ(lines[1].substr(46, 9), "Revised: ");
  EXPECT_EQ(lines[2].substr(46, 10), "Revision: ");
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[9], "Time Stamp - }");
  EXPECT_EQ(lines.back(), ")");

  // The body is part blocks: a part line, pin rows, a closing line; nothing else.
  int parts = 0;
  bool in_part = false;
  // Starts after the header and stops before the last line, the ")" already checked above.
  for (size_t i = 10; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + line);
    // Indentation tells the lines apart: two spaces before the parenthesis for a pin row, one for
    // a part line.
    if (StartsWith(line, "  ( ")) {
      EXPECT_TRUE(in_part);
      EXPECT_TRUE(EndsWith(line, " )"));
    } else if (line == " )") {
      EXPECT_TRUE(in_part);
      in_part = false;
    } else {
      ASSERT_TRUE(StartsWith(line, " ( ")) << "neither part line, pin row nor block end";
      EXPECT_FALSE(in_part);
      in_part = true;
      ++parts;
    }
  }
  // The last block must be closed as well, which no later part line would reveal.
  EXPECT_FALSE(in_part);
  EXPECT_EQ(parts, components);
}

TEST(Dravelnet, KicadFixtures) {
  const std::string dir = KICAD_FIXTURES_DIR;
  // With an error code the iterator reports an unreadable folder instead of throwing, so the test
  // can skip.
  std::error_code missing;
  std::filesystem::directory_iterator folder(dir, missing);
  if (missing) GTEST_SKIP() << "no fixtures at " << dir;
  std::vector<std::string> files;
  for (const auto& entry : folder) {
    const std::string name = entry.path().filename().string();
    if (name != "MANIFEST.tsv") files.push_back(name);
  }
  // Directory order is unspecified; sorting keeps the order of runs and failures stable.
  std::sort(files.begin(), files.end());
  const std::map<std::string, int> components = ManifestComponents(dir);
  ASSERT_FALSE(files.empty());

  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    // Checked before the run because components.at() below would throw for an unlisted file.
    ASSERT_EQ(components.count(file), 1u) << "not in the MANIFEST";
    const Outcome run = RunDravelnet(dir + "/" + file);
    EXPECT_EQ(run.result.exit_status, 0);
    // The library's own warnings on the design come before the module's first line; the
    // module's warnings come after it and raise the warnings box.
    const std::vector<std::string> log = SplitLines(run.result.err, "\n");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Done");
    const auto start = std::find(log.begin(), log.end(), "Creating Netlist...");
    ASSERT_NE(start, log.end()) << run.result.err;
    bool warned = false;
    // Stops before the last line, "Done", which is checked above.
    for (auto line = log.begin(); line + 1 != log.end(); ++line) {
      if (line == start) continue;
      EXPECT_TRUE(StartsWith(*line, "WARNING: ")) << *line;
      // Position decides: a warning before the start line leaves `warned` false, and one after it
      // makes the box expected.
      if (line > start) warned = true;
    }
    EXPECT_EQ(run.result.out, kPrompt + (warned ? kWarningsBox : ""));
    CheckNetlist(run.netlist, components.at(file));
  }
}

}  // namespace
