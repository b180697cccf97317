#include "ProgramLibrary.h"

#include <string>

#include "Loader.h"

namespace {

// Where the libraries sit beside the program's folder: the programs' RUNPATH names the same
// folder as $ORIGIN/../lib/corvane.
constexpr char kLibraryFolderBesideProgram[] = "lib/corvane";

void AddReason(std::string& reasons, const std::string& reason) {
  if (!reasons.empty()) reasons += "; ";
  reasons += reason;
}

}  // namespace

std::string ProgramPath() { return platform::ProgramPath(); }

std::string ProgramLibraryFolder() {
  return platform::ProgramLibraryFolder(kLibraryFolderBesideProgram);
}

void* OpenProgramLibrary(const char* file_name, std::string& reasons) {
  // Always by its full path: a bare name would let the loader search LD_LIBRARY_PATH, the
  // system's folders and, through an empty entry there, the current folder, and take whatever
  // file of that generic name it met first.
  const std::string folder = ProgramLibraryFolder();
  if (folder.empty()) {
    AddReason(reasons, std::string(file_name) + ": the program's own folder is unknown (" +
                           platform::ProgramPathSource() + ")");
    return nullptr;
  }
  std::string reason;
  if (void* library = platform::OpenLibrary(folder, file_name, reason)) return library;
  AddReason(reasons, reason);
  return nullptr;
}
