// The library's operations as thin forwards to a session in this process, so that a format
// module runs without the loader and without libquorbel.so: for fuzz targets and unit tests,
// never for the programs, which reach the library only by loading it. A null text counts as an
// empty one, as in the library's C operations.
#include "InProcessBinding.h"

#include "LibraryBinding.h"

namespace {

quorbel::Session* chosen = nullptr;

quorbel::Session& Current() {
  if (chosen != nullptr) return *chosen;
  // Destroyed at exit, which removes the temporary output of a session that never ended.
  static quorbel::Session own;
  return own;
}

const char* Text(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

void UseInProcessSession(quorbel::Session* session) { chosen = session; }

namespace quorbel {

int32_t InitNetDLL(const char* command_line, const char* output_name, const char*, int32_t) {
  return Current().InitNetDLL(Text(command_line), Text(output_name));
}
int32_t NetDLLCleanup() { return Current().NetDLLCleanup(); }
int32_t GetNetCount() { return Current().GetNetCount(); }
int32_t MakeNetCurrent(int32_t index) { return Current().MakeNetCurrent(index); }
int32_t FirstNetPin() { return Current().FirstNetPin(); }
int32_t NextNetPin() { return Current().NextNetPin(); }
int32_t SortNets() { return Current().SortNets(); }
int32_t LoadInstance() { return Current().LoadInstance(); }
int32_t SetFirst(const char* what) { return Current().SetFirst(Text(what)); }
int32_t SetNext(const char* what) { return Current().SetNext(Text(what)); }
int32_t LoadFieldString(const char* buffer) { return Current().LoadFieldString(Text(buffer)); }
int32_t CopySymbol(int32_t index, char* buffer) {
  return buffer != nullptr ? Current().CopySymbol(index, buffer) : 0;
}
int32_t SymbolLength(int32_t index) { return Current().SymbolLength(index); }
int32_t GetStandardSymbol(int32_t index) { return Current().GetStandardSymbol(index); }
int32_t WriteSymbol(int32_t stream, int32_t index) { return Current().WriteSymbol(stream, index); }
int32_t CLen(const char* buffer) { return Session::CLen(Text(buffer)); }
int32_t PadSpaces(char* buffer, int32_t width) {
  return buffer != nullptr ? Current().PadSpaces(buffer, width) : 0;
}
int32_t GetSymbolChar(int32_t position, const char* buffer) {
  return Session::GetSymbolChar(position, Text(buffer));
}
int32_t SetCharSet(const char* text) { return Current().SetCharSet(Text(text)); }
int32_t SymbolInCharSet(const char* buffer) { return Current().SymbolInCharSet(Text(buffer)); }
int32_t SetNumberWidth(int32_t width) { return Current().SetNumberWidth(width); }
int32_t WriteInteger(int32_t stream, int32_t value) {
  return Current().WriteInteger(stream, value);
}
int32_t SetPinMap(int32_t entry, const char* text) {
  return Current().SetPinMap(entry, Text(text));
}
int32_t WriteMap(int32_t stream, int32_t code) { return Current().WriteMap(stream, code); }
int32_t WriteString(int32_t stream, const char* text) {
  return Current().WriteString(stream, Text(text));
}
int32_t WriteCrLf(int32_t stream) { return Current().WriteCrLf(stream); }
int32_t InsertFileInPM(const char* output_name) {
  return Current().InsertFileInPM(Text(output_name));
}
int32_t GetLogSeverity() { return Current().GetLogSeverity(); }
int32_t CopySessionLog(char* buffer, int32_t size) {
  return Current().CopySessionLog(buffer, buffer != nullptr ? size : 0);
}

}  // namespace quorbel
