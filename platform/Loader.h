#pragma once

#include <string>
#include <string_view>

// The running program's own path and name, and the loading of shared libraries by full path.

namespace platform {

/// The running program's absolute path with every link resolved, in UTF-8; empty when the
/// system does not say.
std::string ProgramPath();

/// Where ProgramPath learns the path, for the message of a program that could not:
/// "/proc/self/exe".
std::string ProgramPathSource();

/// The name the program was started by, without its folder, as its messages name it:
/// "corvane".
std::string ProgramName();

/// The file name of the shared library `stem` on this system: "libquorbel.so", "quorbel.dll".
std::string SharedLibraryFileName(std::string_view stem);

/// The folder the program's own shared libraries are kept in, without a trailing separator:
/// on POSIX `folder_beside` ("lib/corvane") beside the program's folder, as the programs'
/// RUNPATH names it; on Windows the program's own folder. Empty when ProgramPath is.
std::string ProgramLibraryFolder(std::string_view folder_beside);

/// Keeps the system's loader, for the rest of the process, from looking for a library in the
/// current folder or along PATH, where a library of the same name planted there would be
/// taken: on Windows only the program's own folder and the system's are looked in, also for
/// the libraries the system loads on the program's behalf. Called first thing at the
/// program's start. Nothing on POSIX, whose loader looks in neither.
void RestrictLibrarySearch();

/// Loads the shared library `file_name` in `folder` by its full path, never by a bare name,
/// so that no search path is walked; its dependencies bound at once. Null where it cannot,
/// with the loader's reason, which names the file, in `reason`.
void* OpenLibrary(const std::string& folder, std::string_view file_name, std::string& reason);

/// The address `name` has in `library`; null with the loader's reason in `reason`.
void* FindSymbol(void* library, const char* name, std::string& reason);

}  // namespace platform
