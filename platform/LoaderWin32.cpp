#include "Loader.h"

#include <windows.h>

#include <string>

namespace platform {
namespace {

std::string Narrow(const wchar_t* text, int length) {
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), bytes, nullptr, nullptr);
  }
  return narrow;
}

std::wstring Wide(const std::string& text) {
  const int count = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                          static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) {
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                          static_cast<int>(text.size()), wide.data(), count);
  }
  return wide;
}

// The system's sentence for `code`, without the line end it ends with.
std::string Describe(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string sentence = length > 0 ? Narrow(text, static_cast<int>(length)) : std::string();
  ::LocalFree(text);
  while (!sentence.empty() && (sentence.back() == '\n' || sentence.back() == '\r' ||
                               sentence.back() == ' ' || sentence.back() == '.')) {
    sentence.pop_back();
  }
  return sentence.empty() ? "error " + std::to_string(code) : sentence;
}

}  // namespace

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

void* OpenLibrary(const std::string& folder, std::string_view file_name, std::string& reason) {
  // By full path, and its dependencies only from its own folder and the system's: the current
  // folder and PATH are never searched.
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
