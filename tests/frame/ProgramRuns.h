#pragma once

// What the tests of the real programs share: the designs they run, what the terminal form
// prints, and the look of a folder.
#include <filesystem>
#include <set>
#include <string>

#include "RunProgram.h"

namespace program_runs {

inline const std::string kTiny = std::string(FRAME_DESIGNS_DIR) + "/tiny.net";
// A KiCad XML netlist as KiCad's netlist dialog hands it to a generator; the twin of the
// S-expression design mixed.net, whose wire lists are kept as expected files.
inline const std::string kMixedXml = std::string(CORVANE_DESIGNS_DIR) + "/mixed.xml";
inline const std::string kMixedNet = std::string(CORVANE_DESIGNS_DIR) + "/mixed.net";
inline const std::string kNamePrompt = "Output Filename: ";
inline const std::string kCorvaneLog = "Initializing\nDone\n";
inline const std::string kDravelnetLog = "Creating Netlist...\nDone\n";
inline const std::string kOptionPrompts =
    "Sort Nets by Net Name [y/N]: Do not output pin numbers for Grid Array parts [y/N]: ";

/// An expected wire list or log of corvane's.
inline std::string Expected(const std::string& name) {
  return testing_support::ReadFile(std::string(CORVANE_EXPECTED_DIR) + "/" + name);
}

using testing_support::Entries;

}  // namespace program_runs
