#pragma once

#include <optional>
#include <string>
#include <vector>

/// The name that stands for standard input as the design and standard output as -o's file.
inline constexpr char kStandardStream[] = "-";

/// What the command line asks of the program, read whole before any dialog shows, so that a
/// mistyped line is told at once and not after the user has answered every question.
struct ProgramOptions {
  /// What the program does with the line.
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  /// For kUsageError: the first fault on the line, such as "unknown option '--bogus'".
  std::string error;
  /// -o, --output: the run starts at once with this output file name, without the dialog;
  /// "-" is standard output.
  std::optional<std::string> output;
  /// -o or --output stood on the line, with its value or without: a batch run, which never
  /// shows a window, not even to tell a fault in the line.
  bool output_given = false;
  /// For kUsageError: the one fault is that no design was named, which a program started from
  /// the desktop can still ask for.
  bool design_missing = false;
  /// corvane's --sort-nets and --omit-grid-array-pins: the run options with --output, else
  /// the dialog's check boxes ticked before it shows.
  bool sort_nets = false;
  bool omit_grid_array_pins = false;
  /// The design file as named.
  std::string design;
  /// What the library reads, in the order given: --log and --project with their values as
  /// two words each, and the design, after "--" where the library would take it for an
  /// option. The program's own options are not among them.
  std::vector<std::string> library_arguments;
};

/// Reads `arguments`, all that follows the program's name. `run_options`: the program takes
/// corvane's two run options. --help and --version win wherever they stand, also beside a
/// fault; "--" ends the options.
ProgramOptions ReadProgramOptions(const std::vector<std::string>& arguments, bool run_options);

/// Why the design cannot be read, as the library would say it ("FILE: cannot read: REASON"),
/// or empty when it names a regular file that can be opened for reading or a pipe, or is "-"
/// for a standard input that is not a terminal. Only opens a regular file.
std::string CheckDesignFile(const std::string& design);

/// Whether reading `design` reads standard input: "-", or a name of what standard input is
/// (/dev/stdin, the FIFO or the file it comes from).
bool DesignIsStandardInput(const std::string& design);
