/*
 * Supplies the constant data from which the shared form code builds dravelnet's dialog and its
 * --help text. Nothing here runs any logic: the two strings are reached through the form
 * definition's help member, and the platform is chosen when the file is compiled.
 */
#include "DravelnetForm.h"

namespace {

// The help text's own lines of dravelnet; the frame writes the rest of --help around them.
constexpr char kUsage[] = " [-o FILE] [--log FILE] [--project FILE] [--] DESIGN\n";

// One literal joined from adjacent pieces. The shared part stops in the middle of a sentence, so
// each branch must begin with the words that complete it and end with its own semicolon.
constexpr char kDescription[] =
    "Reads DESIGN, a KiCad netlist (S-expression or XML), and writes it as a Dravel\n"
    "netlist: a comment header, then one block per part with one row per pin that names\n"
    "the net on that pin. With -o it writes FILE at once. Without it, it first asks for\n"
#ifdef _WIN32
    // Windows has no display to name: a window shows wherever the session has a desktop.
    "the output file name: in a window, or where no window can be shown (a service, an\n"
    "SSH session) as a form in the console that prompts on standard output and reads\n"
    "the answer from standard input; end of input cancels. The session log goes to\n"
    "standard error.\n";
#else
    "the output file name: in a window where a display is available (DISPLAY,\n"
    "WAYLAND_DISPLAY or QT_QPA_PLATFORM set, and the display answers), else as a form on\n"
    "the terminal that prompts on standard output and reads the answer from standard\n"
    "input; end of input cancels. The session log goes to standard error.\n";
#endif

}  // namespace

// The designators must keep the order in which FormDefinition declares its members. The filled
// controls come first and control_count must match them, so a new control takes the first empty
// entry and raises the count to 6. Controls must also fit the client area: CancelButton starts at
// 1800 and is 375 high, ending at 2175 of 2415.
const FormDefinition kDravelnetForm = {
    .program = "dravelnet",
    .title = "dravelnet",
    .caption = "Netlist Generation For Dravel",
    .client_width = 5925,
    .client_height = 2415,
    .controls = {{
        {"Label1", ControlKind::kLabel, "Output Filename:", 360, 240, 2415, 255, 3},
        {"Text1", ControlKind::kTextBox, "", 360, 600, 3015, 375, 1},
        {"BrowseButton", ControlKind::kButton, "Browse...", 3720, 600, 975, 375, 2},
        {"MakeNetlist", ControlKind::kButton, "OK", 3720, 1200, 975, 375, 0},
        {"CancelButton", ControlKind::kButton, "Cancel", 3720, 1800, 1575, 375, 4},
        {},
        {},
    }},
    .control_count = 5,
    .help = {.usage = kUsage,
             .description = kDescription,
             .output = "netlist",
             .own_options = "",
             .notes = ""},
    .takes_run_options = false,
    .hands_output_over_twice = false,
};
