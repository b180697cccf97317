#include "Loader.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "LinuxExtras.h"

namespace platform {
namespace {

// The name the module that holds this code was started by, as dladdr gives it: for the
// program's own code the argv[0] of its start, as typed.
std::string StartedAs() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&StartedAs), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  return info.dli_fname;
}

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// A name without a folder was found on PATH, as the shell finds it: the first executable file
// of that name there.
std::string FoundOnPath(const std::string& name) {
  const char* path = ::getenv("PATH");
  if (path == nullptr) return {};
  for (const char* entry = path;; ++entry) {
    const char* end = std::strchr(entry, ':');
    const std::string folder(entry, end != nullptr ? end : entry + std::strlen(entry));
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return Resolved(candidate);
    if (end == nullptr) return {};
    entry = end;
  }
}

}  // namespace

std::string ProgramPath() {
  std::string path;
  if (linux_extras::ExecutablePath(path)) return path;
  const std::string started = StartedAs();
  if (started.empty()) return {};
  return started.find('/') != std::string::npos ? Resolved(started) : FoundOnPath(started);
}

std::string ProgramPathSource() {
  std::string path;
  return linux_extras::ExecutablePath(path) ? "/proc/self/exe" : "dladdr";
}

std::string ProgramName() {
#if PLATFORM_HAVE_GETPROGNAME
  return ::getprogname();
#elif PLATFORM_HAVE_PROGRAM_INVOCATION_SHORT_NAME
  return program_invocation_short_name;
#else
  // Right for the program's own code; a shared library gets its own name here.
  std::string name = StartedAs();
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
#endif
}

std::string SharedLibraryFileName(std::string_view stem) {
  return "lib" + std::string(stem) + ".so";
}

std::string ProgramLibraryFolder(std::string_view folder_beside) {
  // The program's path has every link resolved, so the parent of its folder is found by the
  // name alone, as the loader finds $ORIGIN/..; a program in / has / for it.
  const std::string program = ProgramPath();
  const size_t slash = program.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string folder = program.substr(0, slash);
  const size_t parent_slash = folder.rfind('/');
  const std::string parent =
      parent_slash == std::string::npos ? std::string() : folder.substr(0, parent_slash);
  return parent + "/" + std::string(folder_beside);
}

// The dynamic loader searches neither the current folder nor PATH, unless LD_LIBRARY_PATH names
// them, which is the user's own choice.
void RestrictLibrarySearch() {}

void* OpenLibrary(const std::string& folder, std::string_view file_name, std::string& reason) {
  // A path with a slash: dlopen takes that file and searches nowhere.
  const std::string path = folder + "/" + std::string(file_name);
  if (void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
  const char* error = ::dlerror();
  reason = error != nullptr ? error : "unknown reason";
  // The loader names the file itself for most failures; add it where it does not.
  if (reason.compare(0, path.size(), path) != 0) reason = path + ": " + reason;
  return nullptr;
}

void* FindSymbol(void* library, const char* name, std::string& reason) {
  ::dlerror();
  void* address = ::dlsym(library, name);
  if (address == nullptr) {
    const char* error = ::dlerror();
    reason = error != nullptr ? error : "its address is null";
  }
  return address;
}

}  // namespace platform
