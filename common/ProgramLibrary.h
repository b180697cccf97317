#pragma once

#include <string>

/// The folder of the programs' own libraries, `lib/corvane` beside the folder of the running
/// program (the same in the build tree, after `cmake --install` and in the package), without a
/// trailing slash; empty when the system does not say where the program is.
std::string ProgramLibraryFolder();

/// Opens the shared library `file_name` from ProgramLibraryFolder(), and from nowhere else.
/// Null when it cannot, with the loader's reasons appended to `reasons`.
void* OpenProgramLibrary(const char* file_name, std::string& reasons);

/// The running program's absolute path; empty when the system does not say.
std::string ProgramPath();
