#pragma once

#include <string>

#include "Form1.h"

// Form1 as a native Windows dialog, and the desktop's other windows the program shows: the
// open-file dialog of a desktop start without a design and the error box of a failure before
// the dialog. The only code beside the platform layer that calls the system's windows.

/// Whether windows can show: the process's window station is an interactive one and a window
/// can be made there (a service, an SSH session or wine without a display has none). Where not,
/// `why` says so in a few words.
bool Win32DesktopReachable(std::string& why);

/// Shows `form` as a native dialog and makes the run OK starts; the exit status.
int RunWin32Form1(const FormDefinition& form);

/// The system's open-file dialog, KiCad netlists first: 1 with the chosen file's path (UTF-8)
/// in `design`, 0 when the user cancelled, 2 when it could not be shown.
int Win32AskForDesign(const FormDefinition& form, std::string& design);

/// A failure before the dialog (`text`, one or more lines without the last line end) in the
/// system's error box, titled as the closing boxes are. Returns once the user closed it.
void Win32ShowStartFailure(const FormDefinition& form, const std::string& text);
