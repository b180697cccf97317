#include "ProgramLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The folder of the running program, without its trailing slash; empty when unknown.
std::string ProgramFolder() {
  const std::string exe = ProgramPath();
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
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

void* OpenProgramLibrary(const char* file_name, std::string& reasons) {
  // Beside the program (an installation that keeps all in one folder), else in ../lib (the
  // build tree and `cmake --install` alike).
  std::vector<std::string> candidates;
  const std::string folder = ProgramFolder();
  if (folder.empty()) {
    candidates.push_back(file_name);  // the loader's own search path is all there is
  } else {
    candidates.push_back(folder + "/" + file_name);
    const std::size_t slash = folder.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    candidates.push_back(parent + "/lib/" + file_name);
  }
  for (const std::string& candidate : candidates) {
    if (void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    const char* error = dlerror();
    std::string reason = error != nullptr ? error : "unknown reason";
    // The loader names the file itself for most failures; add it where it does not.
    if (reason.compare(0, candidate.size(), candidate) != 0) reason = candidate + ": " + reason;
    if (!reasons.empty()) reasons += "; ";
    reasons += reason;
  }
  return nullptr;
}
