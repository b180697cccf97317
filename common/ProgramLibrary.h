#pragma once

#include <string>

/// Opens the shared library `file_name` from where the programs keep their libraries: beside
/// the running program, else in its ../lib. Null when it cannot, with the loader's reasons
/// appended to `reasons`.
void* OpenProgramLibrary(const char* file_name, std::string& reasons);

/// The running program's absolute path; empty when the system does not say.
std::string ProgramPath();
