#include "Declarations.h"

#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kLibraryName[] = "libquorbel.so";

// The program cannot go on without the library: what is written so far goes out, then one
// line says why, and the status 2 tells a script that no run took place.
[[noreturn]] void StopForLibrary(const std::string& why) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
  std::fflush(stderr);
  // _Exit, not exit: this may happen deep inside a hook or the window's event loop, where
  // running static destructors could crash on half-built state.
  std::_Exit(2);
}

// The folder of the running program, without its trailing slash; empty when unknown.
std::string ProgramFolder() {
  const std::string exe = ProgramPath();
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

void* Library() {
  static void* library = nullptr;
  if (library != nullptr) return library;
  std::string reasons;
  library = OpenProgramLibrary(kLibraryName, reasons);
  if (library == nullptr) {
    StopForLibrary(std::string("cannot load ") + kLibraryName + ": " + reasons);
  }
  return library;
}

void* Operation(const char* name) {
  void* library = Library();
  dlerror();
  void* operation = dlsym(library, name);
  if (operation == nullptr) {
    const char* error = dlerror();
    StopForLibrary(std::string(kLibraryName) + " has no operation '" + name +
                   "': " + (error != nullptr ? error : "its address is null"));
  }
  return operation;
}

// Binds the operation at its first call and calls it. Every operation has its own slot, so a
// program that never uses an operation never needs the library to have it.
template <typename Result, typename... Args>
Result Call(const char* name, void*& slot, Args... args) {
  if (slot == nullptr) slot = Operation(name);
  using Function = Result (*)(Args...);
  return reinterpret_cast<Function>(slot)(args...);
}

std::vector<std::string> command_line_arguments;
std::string severity_status;
DialogHost* dialog_host = nullptr;

bool NeedsQuotes(const std::string& argument) {
  return argument.empty() || argument.find_first_of(" \t\"\\") != std::string::npos;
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

namespace quorbel {

int32_t InitNetDLL(const char* command_line, const char* output_name, const char* second_name,
                   int32_t window_handle) {
  static void* slot = nullptr;
  return Call<int32_t>("InitNetDLL", slot, command_line, output_name, second_name,
                       window_handle);
}
int32_t NetDLLCleanup() {
  static void* slot = nullptr;
  return Call<int32_t>("NetDLLCleanup", slot);
}
int32_t GetNetCount() {
  static void* slot = nullptr;
  return Call<int32_t>("GetNetCount", slot);
}
int32_t MakeNetCurrent(int32_t index) {
  static void* slot = nullptr;
  return Call<int32_t>("MakeNetCurrent", slot, index);
}
int32_t FirstNetPin() {
  static void* slot = nullptr;
  return Call<int32_t>("FirstNetPin", slot);
}
int32_t NextNetPin() {
  static void* slot = nullptr;
  return Call<int32_t>("NextNetPin", slot);
}
int32_t SortNets() {
  static void* slot = nullptr;
  return Call<int32_t>("SortNets", slot);
}
int32_t LoadInstance() {
  static void* slot = nullptr;
  return Call<int32_t>("LoadInstance", slot);
}
int32_t SetFirst(const char* what) {
  static void* slot = nullptr;
  return Call<int32_t>("SetFirst", slot, what);
}
int32_t SetNext(const char* what) {
  static void* slot = nullptr;
  return Call<int32_t>("SetNext", slot, what);
}
int32_t LoadFieldString(const char* buffer) {
  static void* slot = nullptr;
  return Call<int32_t>("LoadFieldString", slot, buffer);
}
int32_t CopySymbol(int32_t index, char* buffer) {
  static void* slot = nullptr;
  return Call<int32_t>("CopySymbol", slot, index, buffer);
}
int32_t SymbolLength(int32_t index) {
  static void* slot = nullptr;
  return Call<int32_t>("SymbolLength", slot, index);
}
int32_t GetStandardSymbol(int32_t index) {
  static void* slot = nullptr;
  return Call<int32_t>("GetStandardSymbol", slot, index);
}
int32_t WriteSymbol(int32_t stream, int32_t index) {
  static void* slot = nullptr;
  return Call<int32_t>("WriteSymbol", slot, stream, index);
}
int32_t CLen(const char* buffer) {
  static void* slot = nullptr;
  return Call<int32_t>("CLen", slot, buffer);
}
int32_t PadSpaces(char* buffer, int32_t width) {
  static void* slot = nullptr;
  return Call<int32_t>("PadSpaces", slot, buffer, width);
}
int32_t GetSymbolChar(int32_t position, const char* buffer) {
  static void* slot = nullptr;
  return Call<int32_t>("GetSymbolChar", slot, position, buffer);
}
int32_t SetCharSet(const char* text) {
  static void* slot = nullptr;
  return Call<int32_t>("SetCharSet", slot, text);
}
int32_t SymbolInCharSet(const char* buffer) {
  static void* slot = nullptr;
  return Call<int32_t>("SymbolInCharSet", slot, buffer);
}
int32_t SetNumberWidth(int32_t width) {
  static void* slot = nullptr;
  return Call<int32_t>("SetNumberWidth", slot, width);
}
int32_t WriteInteger(int32_t stream, int32_t value) {
  static void* slot = nullptr;
  return Call<int32_t>("WriteInteger", slot, stream, value);
}
int32_t SetPinMap(int32_t entry, const char* text) {
  static void* slot = nullptr;
  return Call<int32_t>("SetPinMap", slot, entry, text);
}
int32_t WriteMap(int32_t stream, int32_t code) {
  static void* slot = nullptr;
  return Call<int32_t>("WriteMap", slot, stream, code);
}
int32_t WriteString(int32_t stream, const char* text) {
  static void* slot = nullptr;
  return Call<int32_t>("WriteString", slot, stream, text);
}
int32_t WriteCrLf(int32_t stream) {
  static void* slot = nullptr;
  return Call<int32_t>("WriteCrLf", slot, stream);
}
int32_t InsertFileInPM(const char* output_name) {
  static void* slot = nullptr;
  return Call<int32_t>("InsertFileInPM", slot, output_name);
}
int32_t GetLogSeverity() {
  static void* slot = nullptr;
  return Call<int32_t>("GetLogSeverity", slot);
}
int32_t CopySessionLog(char* buffer, int32_t size) {
  static void* slot = nullptr;
  return Call<int32_t>("CopySessionLog", slot, buffer, size);
}

}  // namespace quorbel

bool SortNetsByName = false;
bool OmitGridArrayPinNumbers = false;

void SetDialogHost(DialogHost* host) { dialog_host = host; }

void SetCommandLine(int argc, char** argv) {
  command_line_arguments.clear();
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr) command_line_arguments.emplace_back(argv[i]);
  }
}

void SetCommandLine(std::vector<std::string> arguments) {
  command_line_arguments = std::move(arguments);
}

std::string CommandLineText() {
  std::string text;
  for (std::size_t i = 0; i < command_line_arguments.size(); ++i) {
    const std::string& argument = command_line_arguments[i];
    if (i > 0) text += ' ';
    if (!NeedsQuotes(argument)) {
      text += argument;
      continue;
    }
    text += '"';
    for (const char c : argument) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text;
}

const std::string& SeverityStatus() { return severity_status; }

void ReportSeverity(int16_t code, const char* level) {
  if (code != 99 || level == nullptr) return;
  const std::string wanted(level);
  if (wanted == "W" && severity_status != "E") severity_status = "W";
  if (wanted == "E") severity_status = "E";
}

std::string SessionLogText() {
  // The length first, then the text: the log is kept whole only up to a bound of the library's.
  const int32_t length = quorbel::CopySessionLog(nullptr, 0);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int32_t copied = quorbel::CopySessionLog(text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::clamp(copied, 0, length)));
  return text;
}

void RunNetlister(const char* output_name, const char* second_name) {
  // The run keeps its own copies: the caller's texts may change under a hook.
  const std::string output(output_name != nullptr ? output_name : "");
  const std::optional<std::string> second =
      second_name != nullptr ? std::optional<std::string>(second_name) : std::nullopt;
  const std::string command_line = CommandLineText();
  const int32_t window_handle = dialog_host != nullptr ? dialog_host->WindowHandle() : 0;

  const auto call = [](void (*hook)()) {
    if (hook != nullptr) hook();
  };
  if (quorbel::InitNetDLL(command_line.c_str(), output.c_str(),
                          second ? second->c_str() : nullptr, window_handle) == 0) {
    const int32_t net_count = quorbel::GetNetCount();
    call(kFormatHooks.BeginNetlist);
    call(kFormatHooks.AfterHeader);
    // A design without nets gets no pass at all: there is no net 0 to make current.
    for (int32_t index = 0; index < net_count; ++index) {
      quorbel::MakeNetCurrent(index);
      call(kFormatHooks.BeginNet);
      for (int32_t pin = quorbel::FirstNetPin(); pin != 0; pin = quorbel::NextNetPin()) {
        call(kFormatHooks.NetPin);
      }
      call(kFormatHooks.EndNet);
    }
    call(kFormatHooks.EndNetlist);
    // A failed cleanup means the output file was not written; the library has logged why.
    if (quorbel::NetDLLCleanup() != 0) ReportSeverity(99, "E");
  } else {
    // The session never opened (bad command line, unreadable design, no output file); the
    // library has logged why, and the user must learn of it.
    ReportSeverity(99, "E");
  }
  if (quorbel::InsertFileInPM(output.c_str()) != 0) ReportSeverity(99, "E");
  // The library logs problems of its own (a part outside the component list, a project list
  // it cannot write); each of them counts as the program's own warnings and errors do.
  switch (quorbel::GetLogSeverity()) {
    case 'E': ReportSeverity(99, "E"); break;
    case 'W': ReportSeverity(99, "W"); break;
    default: break;
  }

  if (dialog_host == nullptr) return;
  if (severity_status == "E") {
    dialog_host->ShowMessage("Netlister reported errors -- check Session Log");
  } else if (severity_status == "W") {
    dialog_host->ShowMessage("Netlister reported warnings -- check Session Log");
  }
}

int ExitStatus() { return severity_status == "E" ? 1 : 0; }
