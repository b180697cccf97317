#pragma once

// What the runs of the programs against bad designs and failing outputs share: the programs
// with what their runs print, and a run that must fail and leave the folder as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace fault_runs {

using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

inline const std::string kBoard = std::string(FAULTS_DESIGNS_DIR) + "/board.net";
inline const std::string kOlderOutput = "older output\r\n";

struct Program {
  const char* path;
  std::string output;   // the output file name the run is given
  std::string answers;  // what follows the name at the terminal form's prompts
  std::string log;      // the session log of a run that wrote its file
  std::string errors_box;  // standard output of a run that ended in an error
  std::string warnings_box;  // standard output of a run that reported warnings
  std::string prompts;       // standard output of a run that reported nothing
};

inline const Program kCorvane{
    CORVANE_PROGRAM, "out.wir", "\nn\nn\n", "Initializing\nDone\n",
    "Output Filename: Sort Nets by Net Name [y/N]: Do not output pin numbers for Grid Array "
    "parts [y/N]: Corvane: Netlister reported errors -- check Session Log\n",
    "Output Filename: Sort Nets by Net Name [y/N]: Do not output pin numbers for Grid Array "
    "parts [y/N]: Corvane: Netlister reported warnings -- check Session Log\n",
    "Output Filename: Sort Nets by Net Name [y/N]: Do not output pin numbers for Grid Array "
    "parts [y/N]: "};
inline const Program kDravelnet{
    DRAVELNET_PROGRAM, "out.net", "\n", "Creating Netlist...\nDone\n",
    "Output Filename: dravelnet: Netlister reported errors -- check Session Log\n",
    "Output Filename: dravelnet: Netlister reported warnings -- check Session Log\n",
    "Output Filename: "};

using testing_support::Entries;

// A run of `program` in `dir` that must fail: the errors box, status 1, and the folder as it
// was before, an older output file included. `wrapper_program` with `wrapper` goes before the
// program where `wrapper` is not empty (prlimit).
inline RunResult RunFailing(const Program& program, const TempDir& dir, const std::string& design,
                     const std::string& output,
                             const std::vector<std::string>& wrapper = {},
                             const std::string& wrapper_program = "") {
  const bool absolute = testing_support::PathOf(output).is_absolute();
  const std::string output_path = absolute ? output : dir.File(output);
  const bool keeps_older =
      !absolute &&
      std::filesystem::is_directory(testing_support::PathOf(output_path).parent_path());
  if (keeps_older) WriteFile(output_path, kOlderOutput);
  const std::set<std::string> before = Entries(dir.path());

  std::vector<std::string> args = wrapper;
  if (!wrapper.empty()) args.push_back(program.path);
  args.push_back(design);
  const RunResult run = RunProgram(wrapper.empty() ? program.path : wrapper_program, args,
                                   output + program.answers, dir.path());
  EXPECT_EQ(run.out, program.errors_box);
  EXPECT_EQ(run.exit_status, 1);
  if (keeps_older) {
    EXPECT_EQ(ReadFile(output_path), kOlderOutput);
  }
  EXPECT_EQ(Entries(dir.path()), before);
  return run;
}

// "ERROR: DESIGN:LINE:COLUMN: what" and nothing else: one line, with a place in the file.
inline bool IsOneLocatedError(const std::string& log, const std::string& design) {
  const std::string lead = "ERROR: " + design + ":";
  if (log.compare(0, lead.size(), lead) != 0) return false;
  size_t at = lead.size();
  for (int number = 0; number < 2; ++number) {
    const size_t digits = at;
    while (at < log.size() && std::isdigit(static_cast<unsigned char>(log[at]))) ++at;
    if (at == digits || log[digits] == '0' || at >= log.size() || log[at] != ':') return false;
    ++at;
  }
  return log.compare(at, 1, " ") == 0 && log.size() > at + 2 && log.find('\n') == log.size() - 1;
}

inline std::string Repeat(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t k = 0; k < times; ++k) out += text;
  return out;
}

// A design of `parts` parts with two pins each, one net for each part.
inline std::string LargeDesign(int parts) {
  std::string text = "(export (version \"E\")\n  (components\n";
  for (int k = 1; k <= parts; ++k) {
    text += "    (comp (ref \"R" + std::to_string(k) +
            "\") (value \"10k\") (footprint \"R_0603\"))\n";
  }
  text += "  )\n  (nets\n";
  for (int k = 1; k <= parts; ++k) {
    const std::string ref = "\"R" + std::to_string(k) + "\"";
    text += "    (net (code \"" + std::to_string(k) + "\") (name \"/n" + std::to_string(k) +
            "\") (node (ref " + ref + ") (pin \"1\")) (node (ref " + ref + ") (pin \"2\")))\n";
  }
  return text + "  ))\n";
}

}  // namespace fault_runs
