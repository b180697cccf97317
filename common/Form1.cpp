#include "Form1.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Declarations.h"

#ifndef NETLISTERS_VERSION
#define NETLISTERS_VERSION "0.0.0"
#endif

const FormDefinition kCorvaneForm = {
    "corvane",
    "Corvane",
    "Netlist Generation for Corvane Format",
    7215,
    2565,
    {{
        {"Label1", ControlKind::kLabel, "&Output Filename:", 360, 240, 2415, 255, 3},
        {"Text1", ControlKind::kTextBox, "", 360, 600, 4335, 375, 1},
        {"BrowseButton", ControlKind::kButton, "&Browse...", 5040, 600, 975, 375, 2},
        {"MakeNetlist", ControlKind::kButton, "OK", 5040, 1200, 975, 375, 0},
        {"Check1", ControlKind::kCheckBox, "Sort &Nets by Net Name", 360, 1320, 2775, 255, 5},
        {"Check2", ControlKind::kCheckBox, "Do not output pin numbers for Grid Array parts", 360,
         1920, 3975, 255, 6},
        {"CancelButton", ControlKind::kButton, "&Cancel", 5040, 1920, 1575, 375, 4},
    }},
    7,
    true,
};

const FormDefinition kDravelnetForm = {
    "dravelnet",
    "dravelnet",
    "Netlist Generation For Dravel",
    5925,
    2415,
    {{
        {"Label1", ControlKind::kLabel, "Output Filename:", 360, 240, 2415, 255, 3},
        {"Text1", ControlKind::kTextBox, "", 360, 600, 3015, 375, 1},
        {"BrowseButton", ControlKind::kButton, "Browse...", 3720, 600, 975, 375, 2},
        {"MakeNetlist", ControlKind::kButton, "OK", 3720, 1200, 975, 375, 0},
        {"CancelButton", ControlKind::kButton, "Cancel", 3720, 1800, 1575, 375, 4},
        {},
        {},
    }},
    5,
    false,
};

namespace {

// The paragraph of --help that says what the program does, one for each program.
const char* HelpParagraph(const FormDefinition& form) {
  if (form.has_run_options) {
    return "Reads DESIGN, a KiCad netlist (S-expression or XML), and writes it as a wire list:\n"
           "a title block, a component list with one row per part, and one block per net with\n"
           "one row per pin, in fixed-width columns. It first asks for the output file name,\n"
           "whether to sort the nets by name and whether to leave out the pin numbers of\n"
           "grid-array parts: in a window where a display is available (DISPLAY,\n"
           "WAYLAND_DISPLAY or QT_QPA_PLATFORM set), else as a form on the terminal that\n"
           "prompts on standard output and reads one answer a line from standard input; end\n"
           "of input at the file name cancels. The session log goes to standard error.\n";
  }
  return "Reads DESIGN, a KiCad netlist (S-expression or XML), and writes it as a Dravel\n"
         "netlist: a comment header, then one block per part with one row per pin that names\n"
         "the net on that pin. It first asks for the output file name: in a window where a\n"
         "display is available (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set), else as a\n"
         "form on the terminal that prompts on standard output and reads the answer from\n"
         "standard input; end of input cancels. The session log goes to standard error.\n";
}

void PrintHelp(const FormDefinition& form) {
  std::printf(
      "Usage: %s [--log FILE] [--project FILE] DESIGN\n"
      "\n"
      "%s"
      "\n"
      "Options:\n"
      "  --log FILE      also append the session log to FILE\n"
      "  --project FILE  add the output file's path to the project list FILE\n"
      "  --help          show this help and exit\n"
      "  --version       show the version and exit\n"
      "\n"
      "Exit status: 0 after a run without errors and after Cancel, 1 after a run with\n"
      "errors, 2 when libquorbel.so or one of its operations is missing.\n",
      form.program, HelpParagraph(form));
}

// The terminal form's side of the run: no window, and a closing box is a line of its own.
class TerminalHost : public DialogHost {
 public:
  explicit TerminalHost(const FormDefinition& form) : form_(form) {}
  int32_t WindowHandle() override { return 0; }
  void ShowMessage(const char* text) override {
    std::printf("%s: %s\n", form_.title, text);
    std::fflush(stdout);
  }

 private:
  const FormDefinition& form_;
};

// One answer: a line of standard input without its line end. False at end of input.
bool ReadAnswer(std::string& answer) {
  answer.clear();
  int c = 0;
  bool read_any = false;
  while ((c = std::getchar()) != EOF) {
    read_any = true;
    if (c == '\n') break;
    answer += static_cast<char>(c);
  }
  if (!read_any) return false;
  if (c == '\n' && !answer.empty() && answer.back() == '\r') answer.pop_back();
  return true;
}

void Prompt(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

bool AskYesNo(const char* prompt) {
  Prompt(prompt);
  std::string answer;
  if (!ReadAnswer(answer)) return false;
  for (char& c : answer) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return answer == "y" || answer == "yes";
}

#ifdef NETLISTERS_WITH_QT
// The Qt window lives in a module of its own, loaded only when a display is there: linking
// the toolkit into the program would make every run on the terminal pay for resolving it.
constexpr char kQtModuleName[] = "libnetlister-form1-qt.so";

// The module's entry, or null with the loader's reasons in `reasons`. It is looked for where
// libquorbel.so is: beside the program, else in ../lib.
Form1QtModuleEntry LoadQtModule(std::string& reasons) {
  // Never closed: the toolkit does not support being unloaded.
  void* module = OpenProgramLibrary(kQtModuleName, reasons);
  if (module == nullptr) return nullptr;
  dlerror();
  if (void* entry = dlsym(module, kForm1QtModuleEntryName)) {
    return reinterpret_cast<Form1QtModuleEntry>(entry);
  }
  const char* error = dlerror();
  if (!reasons.empty()) reasons += "; ";
  reasons += std::string(kQtModuleName) + ": " + (error != nullptr ? error : "no entry");
  return nullptr;
}
#endif

}  // namespace

bool DisplayAvailable() {
  // An empty value names no display; Qt would only fail on it.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

int MakeNetlistRun(const FormDefinition& form, const std::string& output_name) {
  RunNetlister(output_name.c_str(), nullptr);
  // corvane hands the file over once more after a run without errors, after the user has
  // closed any warnings box.
  if (form.has_run_options && SeverityStatus() != "E") {
    quorbel::InsertFileInPM(output_name.c_str());
  }
  return ExitStatus();
}

int RunTerminalForm1(const FormDefinition& form) {
  std::string output_name;
  do {
    Prompt("Output Filename: ");
    if (!ReadAnswer(output_name)) return 0;  // end of input is Cancel
  } while (output_name.empty());

  if (form.has_run_options) {
    const bool sort = AskYesNo("Sort Nets by Net Name [y/N]: ");
    const bool omit = AskYesNo("Do not output pin numbers for Grid Array parts [y/N]: ");
    SortNetsByName = sort;
    OmitGridArrayPinNumbers = omit;
  }

  TerminalHost host(form);
  SetDialogHost(&host);
  const int status = MakeNetlistRun(form, output_name);
  SetDialogHost(nullptr);
  return status;
}

int Form1Main(int argc, char** argv, const FormDefinition& form) {
  if (argc == 2 && argv[1] != nullptr) {
    if (std::strcmp(argv[1], "--help") == 0) {
      PrintHelp(form);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
      std::printf("%s %s\n", form.program, NETLISTERS_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  SetCommandLine(argc, argv);
#ifdef NETLISTERS_WITH_QT
  if (DisplayAvailable()) {
    std::string reasons;
    if (const Form1QtModuleEntry entry = LoadQtModule(reasons)) return entry(&form, argc, argv);
    std::fprintf(stderr, "%s: cannot load the dialog window, asking on the terminal: %s\n",
                 form.program, reasons.c_str());
    std::fflush(stderr);
  }
#endif
  return RunTerminalForm1(form);
}
