#include "ProgramLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Where the libraries sit beside the program's folder: the programs' RUNPATH names the same
// folder as $ORIGIN/../lib/corvane.
constexpr char kLibraryFolderBesideProgram[] = "/lib/corvane";

void AddReason(std::string& reasons, const std::string& reason) {
  if (!reasons.empty()) reasons += "; ";
  reasons += reason;
}

}  // namespace

std::string ProgramPath() {
  std::vector<char> path(4096);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < path.size()) {
      return std::string(path.data(), static_cast<std::size_t>(length));
    }
    path.resize(path.size() * 2);
  }
}

std::string ProgramLibraryFolder() {
  // The kernel gives the program's path with every link resolved, so the parent of its folder
  // is found by the name alone, as the loader finds $ORIGIN/..; a program in / has / for it.
  const std::string exe = ProgramPath();
  const std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string folder = exe.substr(0, slash);
  const std::size_t parent_slash = folder.rfind('/');
  const std::string parent =
      parent_slash == std::string::npos ? std::string() : folder.substr(0, parent_slash);
  return parent + kLibraryFolderBesideProgram;
}

void* OpenProgramLibrary(const char* file_name, std::string& reasons) {
  // Always by its full path: a bare name would let dlopen search LD_LIBRARY_PATH, the system's
  // folders and, through an empty entry there, the current folder, and take whatever file of
  // that generic name it met first.
  const std::string folder = ProgramLibraryFolder();
  if (folder.empty()) {
    AddReason(reasons,
              std::string(file_name) + ": the program's own folder is unknown (/proc/self/exe)");
    return nullptr;
  }
  const std::string path = folder + "/" + file_name;
  if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
  const char* error = dlerror();
  std::string reason = error != nullptr ? error : "unknown reason";
  // The loader names the file itself for most failures; add it where it does not.
  if (reason.compare(0, path.size(), path) != 0) reason = path + ": " + reason;
  AddReason(reasons, reason);
  return nullptr;
}
