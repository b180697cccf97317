#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LibraryBinding.h"

/// The six format hooks of a format module, in the order RunNetlister calls them.
struct FormatHooks {
  void (*BeginNetlist)();
  void (*AfterHeader)();
  void (*BeginNet)();
  void (*NetPin)();
  void (*EndNet)();
  void (*EndNetlist)();
};

/// The hooks of the program's format module, defined by each program.
extern const FormatHooks kFormatHooks;

/// What the run needs of the dialog: the handle of its window and the closing box.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  /// The dialog window's handle, taken after the dialog was closed.
  virtual int32_t WindowHandle() = 0;
  /// A modal box with the program's title, `text` and an OK button.
  virtual void ShowMessage(const char* text) = 0;
};

/// The dialog that RunNetlister reports to; set by Form1 before the run.
void SetDialogHost(DialogHost* host);

/// Keeps the program's arguments (all after its own name) for the command-line text.
void SetCommandLine(int argc, char** argv);
/// Keeps `arguments` for the command-line text: what the library is to read.
void SetCommandLine(std::vector<std::string> arguments);
/// The arguments joined into one text, each quoted where it needs it.
std::string CommandLineText();

/// The run options of the wire list; clear at program start, set by the dialog before the run.
extern bool SortNetsByName;
extern bool OmitGridArrayPinNumbers;

/// The severity status: "", "W" or "E". Only ReportSeverity changes it, and only upwards.
const std::string& SeverityStatus();
/// Raises the severity status to `level` ("W" or "E") when `code` is 99.
void ReportSeverity(int16_t code, const char* level);

/// This run's session log as the library kept it, one line after another; empty before the
/// run and when the log had nothing.
std::string SessionLogText();

/// Opens the session, walks every net and pin through the format hooks, closes the session,
/// hands the output to the host and shows the closing box.
void RunNetlister(const char* output_name, const char* second_name);

/// The exit status for the run's severity status: 1 for "E", else 0.
int ExitStatus();
