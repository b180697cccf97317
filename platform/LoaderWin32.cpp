#include "Loader.h"

#include <windows.h>

#include <string>

#include "Win32Text.h"

namespace platform {
using win32::Describe;
using win32::Narrow;
using win32::Wide;

std::string ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return Narrow(path.data(), static_cast<int>(length));
    path.resize(path.size() * 2);
  }
}

std::string ProgramPathSource() { return "GetModuleFileNameW"; }

std::string ProgramName() {
  std::string name = ProgramPath();
  const size_t separator = name.find_last_of("\\/");
  if (separator != std::string::npos) name.erase(0, separator + 1);
  if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0) {
    name.resize(name.size() - 4);
  }
  return name;
}

std::string SharedLibraryFileName(std::string_view stem) { return std::string(stem) + ".dll"; }

std::string ProgramLibraryFolder(std::string_view) {
  // A DLL of the program's own sits beside it, where the loader of the application's folder
  // looks.
  const std::string program = ProgramPath();
  const size_t separator = program.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : program.substr(0, separator);
}

void RestrictLibrarySearch() {
  // Without it, a bare name is looked for in the current folder and along PATH as well, and a
  // DLL planted beside a netlist the user opens would be run, for the system's own loads too.
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

void* OpenLibrary(const std::string& folder, std::string_view file_name, std::string& reason) {
  // By full path, and its dependencies only from its own folder and the system's: the current
  // folder and PATH are never searched. The full path with LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
  // rather than the bare name with LOAD_LIBRARY_SEARCH_APPLICATION_DIR: the programs' folder is
  // the library's, so both find the same file, but the full path says in the message which file
  // was tried, and loads a library of another folder, as the tests do, the same way.
  const std::string path = folder + "\\" + std::string(file_name);
  HMODULE library = ::LoadLibraryExW(
      Wide(path).c_str(), nullptr,
      LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library != nullptr) return reinterpret_cast<void*>(library);
  reason = path + ": " + Describe(::GetLastError());
  return nullptr;
}

void* FindSymbol(void* library, const char* name, std::string& reason) {
  FARPROC address = ::GetProcAddress(static_cast<HMODULE>(library), name);
  if (address == nullptr) {
    reason = Describe(::GetLastError());
    return nullptr;
  }
  return reinterpret_cast<void*>(address);
}

}  // namespace platform
