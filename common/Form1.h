#pragma once

#include <array>
#include <cstdint>
#include <string>

/// The kinds of control on the dialog.
enum class ControlKind { kLabel, kTextBox, kButton, kCheckBox };

/// One control of the dialog, placed in twips within the client area.
struct ControlDefinition {
  const char* name;     ///< the form name, also the widget's objectName
  ControlKind kind;
  const char* caption;  ///< "&" marks the access key; empty for the text box
  int left, top, width, height;  ///< twips
  int tab_order;
};

/// The parts of --help that are the program's own; the frame writes the rest around them.
struct HelpDefinition {
  /// The usage line after the program's name, to its line end (over two lines if it needs).
  const char* usage;
  /// The paragraph that says what the program does.
  const char* description;
  /// What -o writes, as its line in the list of options names it: "wire list".
  const char* output;
  /// The lines of the program's own options, after -o in the list; empty when it has none.
  const char* own_options;
  /// A paragraph after the list of options, from the empty line before it; empty for none.
  const char* notes;
};

/// Everything that tells one program's dialog from the other's.
struct FormDefinition {
  const char* program;      ///< the program's file name: "corvane"
  const char* title;        ///< the title of the closing boxes: "Corvane"
  const char* caption;      ///< the dialog's caption
  int client_width, client_height;  ///< twips
  std::array<ControlDefinition, 7> controls;
  int control_count;
  HelpDefinition help;
  /// The program takes the wire list's run options: OK reads Check1 and Check2 into them, the
  /// terminal form asks for them, and the command line has --sort-nets and
  /// --omit-grid-array-pins.
  bool takes_run_options;
  /// After a run without errors the output file is handed to the host a second time, once the
  /// user has closed any warnings box.
  bool hands_output_over_twice;
};

inline constexpr int kTwipsPerPixel = 15;

/// The program: answers --help and --version, else shows the dialog (a Qt window where a
/// display is available, on Windows the system's own dialog where a window can show, the
/// terminal form otherwise) and makes the run. Started from the
/// desktop without a design, it first asks for one in an open-file dialog, and shows a failure
/// before the dialog in an error box as well. The exit status.
int Form1Main(int argc, char** argv, const FormDefinition& form);

/// The run side of the OK command, after the dialog has taken the options and the name and
/// closed itself: the run, corvane's second hand-over, and the exit status. A name of "-" is
/// the file ./-: standard output is for -o alone.
int MakeNetlistRun(const FormDefinition& form, const std::string& output_name);

/// The dialog as a terminal form: prompts on standard output, answers from standard input.
int RunTerminalForm1(const FormDefinition& form);

/// The dialog as a Qt window (Form1Qt.cpp, the only code that links Qt).
int RunQtForm1(const FormDefinition& form, int argc, char** argv);

/// The entry of the module that holds the Qt window (libnetlister-form1-qt.so): RunQtForm1
/// behind a C name, so that the program can find it with dlsym. The exit status; no C++
/// exception leaves it.
using Form1QtModuleEntry = int (*)(const FormDefinition* form, int argc, char** argv);
inline constexpr char kForm1QtModuleEntryName[] = "Form1QtModuleMain";

/// The module's open-file dialog, for a program started from the desktop without a design: 1
/// with the chosen file's path in `design`, 0 when the user cancelled, 2 when it could not be
/// shown. The window of Form1QtModuleMain may follow it in the same process.
using Form1QtAskForDesignEntry = int (*)(const FormDefinition* form, int argc, char** argv,
                                         std::string* design);
inline constexpr char kForm1QtAskForDesignEntryName[] = "Form1QtModuleAskForDesign";

/// The module's error box, for a failure before the window shows (`text`, one or more lines
/// without the last line end), titled as the closing boxes are. Returns once the user closed
/// it: 0, or 2 when it could not be shown.
using Form1QtShowFailureEntry = int (*)(const FormDefinition* form, int argc, char** argv,
                                        const char* text);
inline constexpr char kForm1QtShowFailureEntryName[] = "Form1QtModuleShowFailure";
