/*
 * Holds the constant data that gives the shared dialog and help text their corvane form; nothing
 * here runs. The four text blocks feed the help member of kCorvaneForm, and the table in it
 * describes the window's controls. The texts promise behaviour that other code carries out, so a
 * change to the options, the pin rule or the order of the questions has to be matched here.
 */
#include "CorvaneForm.h"

namespace {

// The help text's own lines of corvane; the frame writes the rest of --help around them.
constexpr char kUsage[] =
    " [-o FILE] [--sort-nets] [--omit-grid-array-pins]\n"
    "               [--log FILE] [--project FILE] [--] DESIGN\n";

// The literals join into one string, and the shared part stops in the middle of a sentence, after
// "sort the nets by name and". Each platform's branch must therefore begin with the words that
// finish it.
constexpr char kDescription[] =
    "Reads DESIGN, a KiCad netlist (S-expression or XML), and writes it as a wire list:\n"
    "a title block, a component list with one row per part, and one block per net with\n"
    "one row per pin, in fixed-width columns. With -o it writes FILE at once. Without\n"
    "it, it first asks for the output file name, whether to sort the nets by name and\n"
#ifdef _WIN32
    // Windows has no display to name: a window shows wherever the session has a desktop.
    "whether to leave out the pin numbers of grid-array parts: in a window, or where no\n"
    "window can be shown (a service, an SSH session) as a form in the console that\n"
    "prompts on standard output and reads one answer a line from standard input; end of\n"
    "input at the file name cancels. The session log goes to standard error.\n";
#else
    "whether to leave out the pin numbers of grid-array parts: in a window where a\n"
    "display is available (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set, and the\n"
    "display answers), else as a form on the terminal that prompts on standard output\n"
    "and reads one answer a line from standard input; end of input at the file name\n"
    "cancels. The session log goes to standard error.\n";
#endif

// "(below)" points to the grid-array paragraph in kNotes, so that text has to follow this one in
// the printed help.
constexpr char kOwnOptions[] =
    "      --sort-nets         sort the nets by name\n"
    "      --omit-grid-array-pins\n"
    "                          leave out the pin numbers of grid-array parts (below)\n";

// The rule told here is the one NetPin applies against its set of digits: with the option on, A1
// is left out and 12 is written.
constexpr char kNotes[] =
    "\n"
    "Grid-array parts are parts whose pin numbers hold a character other than a digit,\n"
    "such as A1 or B12: --omit-grid-array-pins leaves out each pin number that holds\n"
    "such a character, and pin numbers of digits only are always written. Without -o,\n"
    "--sort-nets and --omit-grid-array-pins tick the window's boxes before it shows,\n"
    "or make yes the default answers of the terminal form.\n";

}  // namespace

// The extern declaration in the header is what makes this const object visible to other units;
// without it a const at namespace scope stays private to its file. control_count is written by
// hand and must equal the number of rows in the table, so adding or removing a control means
// changing both.
const FormDefinition kCorvaneForm = {
    .program = "corvane",
    .title = "Corvane",
    .caption = "Netlist Generation for Corvane Format",
    .client_width = 7215,
    .client_height = 2565,
    .controls = {{
        {"Label1", ControlKind::kLabel, "&Output Filename:", 360, 240, 2415, 255, 3},
        {"Text1", ControlKind::kTextBox, "", 360, 600, 4335, 375, 1},
        {"BrowseButton", ControlKind::kButton, "&Browse...", 5040, 600, 975, 375, 2},
        {"MakeNetlist", ControlKind::kButton, "OK", 5040, 1200, 975, 375, 0},
        {"Check1", ControlKind::kCheckBox, "Sort &Nets by Net Name", 360, 1320, 2775, 255, 5},
        {"Check2", ControlKind::kCheckBox, "Do not output pin numbers for Grid Array parts", 360,
         1920, 3975, 255, 6},
        {"CancelButton", ControlKind::kButton, "&Cancel", 5040, 1920, 1575, 375, 4},
    }},
    .control_count = 7,
    .help = {.usage = kUsage,
             .description = kDescription,
             .output = "wire list",
             .own_options = kOwnOptions,
             .notes = kNotes},
    .takes_run_options = true,
    .hands_output_over_twice = true,
};
