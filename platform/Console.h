#pragma once

#include <string>

// The program's standard streams: whether someone is there at a terminal, and what the
// streams are made to carry before anything is written.

namespace platform {

enum class StandardStream { kInput, kOutput, kError };

/// Whether `stream` is a terminal (on Windows a console): someone there reads what the
/// program tells and may answer. A file, a pipe, a device such as the null device, or no
/// stream at all, as a program started from the desktop has, is not.
bool IsTerminal(StandardStream stream);

/// Readies the standard streams before the first byte goes through them: on Windows all three
/// in binary mode, so that a netlist read or written there keeps its line ends and the
/// programs' text ends its lines in LF as on POSIX, and a console's output in UTF-8, the
/// programs' text. POSIX streams already are so.
void PrepareStandardStreams();

/// Reads one line of standard input into `line`, without its line end, in UTF-8: from a
/// Windows console as the characters typed (its own code page is not UTF-8), elsewhere the
/// bytes as they come. False at the end of input with nothing read; a last line without a line
/// end is still a line. Ctrl+Z alone on a line of a Windows console is the end of input.
bool ReadLine(std::string& line);

}  // namespace platform
