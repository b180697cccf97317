#pragma once

#include <string>
#include <vector>

namespace platform {

/// The arguments the program was started with, after its own name, in UTF-8. On Windows they
/// are read again from the wide command line, since the narrow `argv` holds them in the ANSI
/// code page, where a name such as 回路.net has no characters and arrives as question marks;
/// elsewhere they are `argv` as it is, whose bytes are the names.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace platform
