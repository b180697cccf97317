#include "Form1.h"

#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "Console.h"
#include "Declarations.h"
#include "DisplayReachable.h"
#ifdef NETLISTERS_WITH_WIN32_DIALOG
#include "Form1Win32.h"
#endif
#include "Loader.h"
#include "Paths.h"
#include "ProgramArguments.h"
#include "ProgramLibrary.h"
#include "ProgramOptions.h"
#include "ShellText.h"

#ifndef NETLISTERS_VERSION
#define NETLISTERS_VERSION "0.0.0"
#endif

namespace {

void PrintHelp(const FormDefinition& form) {
  const HelpDefinition& help = form.help;
  // KiCad starts a netlist generator without the user's PATH, so the line names this program
  // where it is, quoted so that the line pasted into KiCad runs it wherever it is installed.
  const std::string path = ProgramPath();
  const std::string shown = path.empty() ? form.program : path;
  // Windows' command line, KiCad's generator line there included, takes a word in double
  // quotes, not a shell's single ones; a Windows path holds no double quote.
  const std::string program_word =
      platform::kFolderSeparator == '\\' ? "\"" + shown + "\"" : ShellWord(shown);
  const std::string library = platform::SharedLibraryFileName("quorbel");
  std::printf(
      "Usage: %s%s"
      "  or:  %s --help | --version\n"
      "\n"
      "%s"
      "\n"
      "Options:\n"
      "  -o, --output FILE       write the %s to FILE at once: no window, no questions\n"
      "%s"
      "      --log FILE          also append the session log to FILE\n"
      "      --project FILE      add the output file's path to the project list FILE\n"
      "  -h, --help              show this help and exit\n"
      "  -V, --version           show the version and exit\n"
      "      --                  end of the options: DESIGN may then begin with '-'\n"
      "\n"
      "A value may also follow its option after an equals sign, as in --output=FILE or\n"
      "--log=FILE, and -o at once, as in -oFILE. -o - writes to standard output, and a\n"
      "DESIGN of - is read from standard input.\n"
      "%s"
      "\n"
      "To run it from KiCad's schematic editor, add it in File > Export > Netlist with\n"
      "Add Generator... and the command line\n"
      "    %s --output \"%%O\" \"%%I\"\n"
      "\n"
      "Exit status: 0 after a run without errors and after Cancel, 1 after a run with\n"
      "errors or for a design that cannot be read, 2 for a usage error and when\n"
      "%s or one of its operations is missing.\n",
      form.program, help.usage, form.program, help.description, help.output, help.own_options,
      help.notes, program_word.c_str(), library.c_str());
}

// The terminal form's side of the run: no window, and a closing box is a line of its own, on
// standard output unless the netlist goes there.
class TerminalHost : public DialogHost {
 public:
  TerminalHost(const FormDefinition& form, std::FILE* boxes) : form_(form), boxes_(boxes) {}
  int32_t WindowHandle() override { return 0; }
  void ShowMessage(const char* text) override {
    std::fprintf(boxes_, "%s: %s\n", form_.title, text);
    std::fflush(boxes_);
  }

 private:
  const FormDefinition& form_;
  std::FILE* boxes_;
};

// One answer: a line of standard input without its line end and without the blanks around
// it, which a pasted or hand-typed name so often carries and no one means. False at end of
// input, after ending the prompt's line, so that what comes next (the shell's prompt, the
// session log) starts on a line of its own.
bool ReadAnswer(std::string& answer) {
  if (!platform::ReadLine(answer)) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return false;
  }
  answer = TrimAnswer(answer);
  return true;
}

void Prompt(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// A yes-or-no question whose answer is `yes` unless the user says otherwise: "y" or "yes"
// says yes, "n" or "no" says no (any case), and any other answer or end of input leaves it.
// The prompt ends in [Y/n] or [y/N], the default in capitals.
bool AskYesNo(const std::string& question, bool yes) {
  Prompt((question + (yes ? " [Y/n]: " : " [y/N]: ")).c_str());
  std::string answer;
  if (!ReadAnswer(answer)) return yes;
  for (char& c : answer) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (answer == "y" || answer == "yes") return true;
  if (answer == "n" || answer == "no") return false;
  return yes;
}

// The run side of OK for `output_name` as it stands: the run, corvane's second hand-over, and
// the exit status.
int RunAndHandOver(const FormDefinition& form, const std::string& output_name) {
  RunNetlister(output_name.c_str(), nullptr);
  // The second hand-over comes after a run without errors, once the user has closed any
  // warnings box.
  if (form.hands_output_over_twice && SeverityStatus() != "E") {
    quorbel::InsertFileInPM(output_name.c_str());
  }
  return ExitStatus();
}

// The run of a name given without the dialog's window: the closing box is a line of its own.
// `option`: the name came with -o, where "-" is standard output.
int RunOnTheTerminal(const FormDefinition& form, const std::string& output_name, bool option) {
  const bool to_standard_output = option && output_name == kStandardStream;
  TerminalHost host(form, to_standard_output ? stderr : stdout);
  SetDialogHost(&host);
  const int status =
      option ? RunAndHandOver(form, output_name) : MakeNetlistRun(form, output_name);
  SetDialogHost(nullptr);
  return status;
}

// A usage error: one line that names the fault, one that points at --help.
std::string UsageText(const FormDefinition& form, const std::string& fault) {
  return std::string(form.program) + ": " + fault + "\nTry '" + form.program +
         " --help' for more information.";
}

#ifdef NETLISTERS_WITH_QT
// The Qt window lives in a module of its own, loaded only when a display is there: linking
// the toolkit into the program would make every run on the terminal pay for resolving it.
constexpr char kQtModuleStem[] = "netlister-form1-qt";

// What the module offers: the dialog, the open-file dialog and the error box.
struct DesktopWindows {
  Form1QtModuleEntry run_window = nullptr;
  Form1QtAskForDesignEntry ask_for_design = nullptr;
  Form1QtShowFailureEntry show_failure = nullptr;
};

// The module's entries, all of them or nothing with the loader's reasons in `reasons`. It is
// looked for where libquorbel.so is, in the programs' own library folder. A module that is not
// there at all is an installation without the window (the Debian package corvane-qt brings
// it): `absent` says so, and the reasons stay empty.
std::optional<DesktopWindows> LoadQtModule(std::string& reasons, bool& absent) {
  const std::string folder = ProgramLibraryFolder();
  const std::string file_name = platform::SharedLibraryFileName(kQtModuleStem);
  absent = !folder.empty() && platform::IsMissing(folder + platform::kFolderSeparator + file_name);
  if (absent) return std::nullopt;
  // Never closed: the toolkit does not support being unloaded.
  void* module = OpenProgramLibrary(file_name.c_str(), reasons);
  if (module == nullptr) return std::nullopt;
  const auto bind = [&](const char* name, auto& entry) {
    std::string reason;
    if (void* found = platform::FindSymbol(module, name, reason)) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(found);
      return true;
    }
    if (!reasons.empty()) reasons += "; ";
    reasons += file_name + ": " + reason;
    return false;
  };
  DesktopWindows entries;
  if (bind(kForm1QtModuleEntryName, entries.run_window) &&
      bind(kForm1QtAskForDesignEntryName, entries.ask_for_design) &&
      bind(kForm1QtShowFailureEntryName, entries.show_failure)) {
    return entries;
  }
  return std::nullopt;
}

// The module where a window can show: a display is named and answers, and the module loads.
// Nothing is said when it cannot: the program then tells what it has to tell without one.
std::optional<DesktopWindows> DesktopModule() {
  if (!DisplayAvailable()) return std::nullopt;
  std::string reasons;
  if (!DisplayReachable(reasons)) return std::nullopt;
  bool absent = false;
  return LoadQtModule(reasons, absent);
}
#elif defined(NETLISTERS_WITH_WIN32_DIALOG)
// On Windows the windows are the system's own, part of the program.
struct DesktopWindows {
  int (*run_window)(const FormDefinition* form, int argc, char** argv) =
      [](const FormDefinition* form, int, char**) { return RunWin32Form1(*form); };
  int (*ask_for_design)(const FormDefinition* form, int argc, char** argv, std::string* design) =
      [](const FormDefinition* form, int, char**, std::string* design) {
        return Win32AskForDesign(*form, *design);
      };
  int (*show_failure)(const FormDefinition* form, int argc, char** argv, const char* text) =
      [](const FormDefinition* form, int, char**, const char* text) {
        Win32ShowStartFailure(*form, text);
        return 0;
      };
};

// The windows, where they can show; nothing is said when they cannot.
std::optional<DesktopWindows> DesktopModule() {
  std::string why;
  if (!Win32DesktopReachable(why)) return std::nullopt;
  return DesktopWindows{};
}
#endif

// A failure before the window shows: told on standard error, and in the desktop's error box
// as well where the user would see nothing of that (a display that answers, a standard error
// that is not a terminal) and the run is not a batch run, which never shows a window. The
// exit status it ends the program with.
int Failure([[maybe_unused]] const FormDefinition& form,
            [[maybe_unused]] const ProgramOptions& options, const std::string& text, int status,
            [[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
#if defined(NETLISTERS_WITH_QT) || defined(NETLISTERS_WITH_WIN32_DIALOG)
  if (!options.output_given && !platform::IsTerminal(platform::StandardStream::kError)) {
    if (const std::optional<DesktopWindows> module = DesktopModule()) {
      module->show_failure(&form, argc, argv, text.c_str());
    }
  }
#endif
  return status;
}

enum class Asked { kNotAsked, kChosen, kCancelled };

// Started from the desktop menu there is no design to open and nobody to read a usage line:
// where only the design is missing, no terminal is there to answer (neither standard input
// nor standard error is one) and a window can show, the desktop's open-file dialog asks for
// it. A chosen design is then named in `options` as the command line would have named it.
Asked AskForTheDesign([[maybe_unused]] const FormDefinition& form,
                      [[maybe_unused]] ProgramOptions& options, [[maybe_unused]] int argc,
                      [[maybe_unused]] char** argv) {
#if defined(NETLISTERS_WITH_QT) || defined(NETLISTERS_WITH_WIN32_DIALOG)
  if (!options.design_missing || options.output_given ||
      platform::IsTerminal(platform::StandardStream::kInput) ||
      platform::IsTerminal(platform::StandardStream::kError)) {
    return Asked::kNotAsked;
  }
  const std::optional<DesktopWindows> module = DesktopModule();
  if (!module) return Asked::kNotAsked;
  std::string design;
  switch (module->ask_for_design(&form, argc, argv, &design)) {
    case 0:
      return Asked::kCancelled;
    case 1:
      break;
    default:
      return Asked::kNotAsked;
  }
  options.action = ProgramOptions::Action::kRun;
  options.error.clear();
  options.design_missing = false;
  options.design = design;
  // The library takes a design that begins with a dash for an option.
  if (design.size() > 1 && design[0] == '-') options.library_arguments.push_back("--");
  options.library_arguments.push_back(design);
  return Asked::kChosen;
#else
  return Asked::kNotAsked;
#endif
}

}  // namespace

int MakeNetlistRun(const FormDefinition& form, const std::string& output_name) {
  // A name typed into the dialog names a file, "-" as well: only -o - is standard output,
  // which in a window nobody sees and in the terminal form carries the questions.
  return RunAndHandOver(form, output_name == kStandardStream ? "./-" : output_name);
}

int RunTerminalForm1(const FormDefinition& form) {
  std::string output_name;
  do {
    Prompt("Output Filename: ");
    if (!ReadAnswer(output_name)) return 0;  // end of input is Cancel
  } while (output_name.empty());
  // The name is read as a shell would have given it on the command line.
  output_name = ExpandHomeFolder(output_name, platform::HomeFolder());

  if (form.takes_run_options) {
    // The run options as the command line left them are the answers' defaults, as they are
    // the window's check boxes before it shows.
    const bool sort = AskYesNo("Sort Nets by Net Name", SortNetsByName);
    const bool omit =
        AskYesNo("Do not output pin numbers for Grid Array parts", OmitGridArrayPinNumbers);
    SortNetsByName = sort;
    OmitGridArrayPinNumbers = omit;
  }
  return RunOnTheTerminal(form, output_name, false);
}

int Form1Main(int argc, char** argv, const FormDefinition& form) {
  platform::RestrictLibrarySearch();
  platform::PrepareStandardStreams();
  ProgramOptions options =
      ReadProgramOptions(platform::ProgramArguments(argc, argv), form.takes_run_options);
  switch (options.action) {
    case ProgramOptions::Action::kHelp:
      PrintHelp(form);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case ProgramOptions::Action::kVersion:
      std::printf("%s %s\n", form.program, NETLISTERS_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case ProgramOptions::Action::kUsageError:
      switch (AskForTheDesign(form, options, argc, argv)) {
        case Asked::kChosen:
          break;
        case Asked::kCancelled:
          return 0;
        case Asked::kNotAsked:
          return Failure(form, options, UsageText(form, options.error), 2, argc, argv);
      }
      break;
    case ProgramOptions::Action::kRun:
      break;
  }
  // Said before any question, and in the words the library would use after them. The library
  // alone reads the design.
  if (const std::string problem = CheckDesignFile(options.design); !problem.empty()) {
    return Failure(form, options, "ERROR: " + problem, 1, argc, argv);
  }
  SetCommandLine(options.library_arguments);
  SortNetsByName = options.sort_nets;
  OmitGridArrayPinNumbers = options.omit_grid_array_pins;
  // With the output named there is nothing to ask: the run is the one OK would start.
  if (options.output) return RunOnTheTerminal(form, *options.output, true);
#ifdef NETLISTERS_WITH_QT
  if (DisplayAvailable()) {
    // A display that does not answer (a DISPLAY left over in tmux or after an ssh hop) would
    // make the toolkit give up the process; the terminal can still ask.
    std::string reasons;
    bool absent = false;
    if (!DisplayReachable(reasons)) {
      std::fprintf(stderr, "%s: cannot reach the display, asking on the terminal: %s\n",
                   form.program, reasons.c_str());
    } else if (const std::optional<DesktopWindows> module = LoadQtModule(reasons, absent)) {
      return module->run_window(&form, argc, argv);
    } else if (absent) {
      std::fprintf(stderr,
                   "%s: the dialog window is not installed (package corvane-qt), "
                   "asking on the terminal\n",
                   form.program);
    } else {
      std::fprintf(stderr, "%s: cannot load the dialog window, asking on the terminal: %s\n",
                   form.program, reasons.c_str());
    }
    std::fflush(stderr);
  }
#elif defined(NETLISTERS_WITH_WIN32_DIALOG)
  {
    // A service, an SSH session or wine without a display has no desktop to show the dialog
    // on; the terminal can still ask.
    std::string why;
    if (Win32DesktopReachable(why)) return RunWin32Form1(form);
    std::fprintf(stderr, "%s: cannot show the dialog window (%s), asking on the terminal\n",
                 form.program, why.c_str());
    std::fflush(stderr);
  }
#endif
  // Both would read standard input: the answers would be taken from the netlist, or the
  // netlist from the answers.
  if (DesignIsStandardInput(options.design)) {
    return Failure(form, options,
                   UsageText(form, "the design is read from standard input, where the "
                                   "questions would read their answers; name the output with "
                                   "-o FILE"),
                   2, argc, argv);
  }
  return RunTerminalForm1(form);
}
