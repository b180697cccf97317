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

/// Readies the standard streams before the first byte goes through them: on Windows standard
/// input in binary mode, so that a netlist read there keeps its line ends, the text written to
/// standard output and error with Windows' line ends, CR LF, and a console's output in UTF-8,
/// the programs' text. A netlist written to standard output goes through a descriptor of its
/// own in binary. POSIX streams already are so.
void PrepareStandardStreams();

/// Reads one line of standard input into `line`, without its line end, in UTF-8: from a
/// Windows console as the characters typed (its own code page is not UTF-8), elsewhere the
/// bytes as they come. False at the end of input with nothing read; a last line without a line
/// end is still a line. Ctrl+Z alone on a line of a Windows console is the end of input.
bool ReadLine(std::string& line);

}  // namespace platform
