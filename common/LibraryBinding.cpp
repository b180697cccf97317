// The binding the programs use: libquorbel.so, loaded by name from where the programs keep
// their libraries at the first call of any operation, each operation bound by name at its own
// first call. The programs never link the library.
#include "LibraryBinding.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Loader.h"
#include "ProgramLibrary.h"

namespace {

const std::string kLibraryName = platform::SharedLibraryFileName("quorbel");

void* library = nullptr;

// The program cannot go on without the library: what is written so far goes out, then one
// line says why, and the status 2 tells a script that no run took place.
[[noreturn]] void StopForLibrary(const std::string& why) {
  // The library keeps its session log's lines in blocks and puts them out whenever it is
  // asked what the log reported; asked here, its lines come before this one, and none is lost
  // to the _Exit below. Bound by hand: a missing operation must not bring the program back
  // here.
  if (library != nullptr) {
    std::string reason;
    if (void* severity = platform::FindSymbol(library, "GetLogSeverity", reason)) {
      reinterpret_cast<int32_t (*)()>(severity)();
    }
  }
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", platform::ProgramName().c_str(), why.c_str());
  std::fflush(stderr);
  // _Exit, not exit: this may happen deep inside a hook or the window's event loop, where
  // running static destructors could crash on half-built state.
  std::_Exit(2);
}

void* Library() {
  if (library != nullptr) return library;
  std::string reasons;
  library = OpenProgramLibrary(kLibraryName.c_str(), reasons);
  if (library == nullptr) {
    StopForLibrary("cannot load " + kLibraryName + ": " + reasons);
  }
  return library;
}

void* Operation(const char* name) {
  void* library = Library();
  std::string reason;
  void* operation = platform::FindSymbol(library, name, reason);
  if (operation == nullptr) {
    StopForLibrary(kLibraryName + " has no operation '" + name + "': " + reason);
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

}  // namespace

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
