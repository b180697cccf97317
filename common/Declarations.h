#pragma once

#include <cstdint>
#include <string>

#include "CommandLineText.h"
#include "LibraryBinding.h"
#include "NetlistWalk.h"
#include "SeverityStatus.h"

// What a format module sees of the frame: the library's operations, the severity status, the
// run options and the hooks it binds; and the run that the dialog starts.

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

/// The run options of the wire list; clear at program start, set by the dialog before the run.
extern bool SortNetsByName;
extern bool OmitGridArrayPinNumbers;

/// This run's session log as the library kept it, one line after another; empty before the
/// run and when the log had nothing.
std::string SessionLogText();

/// Opens the session, walks every net and pin through the format hooks, closes the session,
/// hands the output to the host and shows the closing box.
void RunNetlister(const char* output_name, const char* second_name);
