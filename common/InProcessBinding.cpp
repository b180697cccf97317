// The operations the format modules call, as thin forwards to an in-process session, so that a
// module runs without the loader and its library. The frame's run-wide values live here too,
// because the frame's own translation unit brings the loader with it.
#include "InProcessBinding.h"

#include <string>

#include "Declarations.h"

namespace {

quorbel::Session* current = nullptr;
std::string severity_status;

const char* Text(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

namespace fuzzing {

void UseSession(quorbel::Session* session) {
  current = session;
  severity_status.clear();
}

}  // namespace fuzzing

bool SortNetsByName = false;
bool OmitGridArrayPinNumbers = false;

const std::string& SeverityStatus() { return severity_status; }

void ReportSeverity(int16_t code, const char* level) {
  if (code != 99 || level == nullptr) return;
  const std::string wanted(level);
  if (wanted == "W" && severity_status != "E") severity_status = "W";
  if (wanted == "E") severity_status = "E";
}

namespace quorbel {

int32_t InitNetDLL(const char* command_line, const char* output_name, const char*, int32_t) {
  return current->InitNetDLL(Text(command_line), Text(output_name));
}
int32_t NetDLLCleanup() { return current->NetDLLCleanup(); }
int32_t GetNetCount() { return current->GetNetCount(); }
int32_t MakeNetCurrent(int32_t index) { return current->MakeNetCurrent(index); }
int32_t FirstNetPin() { return current->FirstNetPin(); }
int32_t NextNetPin() { return current->NextNetPin(); }
int32_t SortNets() { return current->SortNets(); }
int32_t LoadInstance() { return current->LoadInstance(); }
int32_t SetFirst(const char* what) { return current->SetFirst(Text(what)); }
int32_t SetNext(const char* what) { return current->SetNext(Text(what)); }
int32_t LoadFieldString(const char* buffer) { return current->LoadFieldString(Text(buffer)); }
int32_t CopySymbol(int32_t index, char* buffer) {
  return buffer != nullptr ? current->CopySymbol(index, buffer) : 0;
}
int32_t SymbolLength(int32_t index) { return current->SymbolLength(index); }
int32_t GetStandardSymbol(int32_t index) { return current->GetStandardSymbol(index); }
int32_t WriteSymbol(int32_t stream, int32_t index) { return current->WriteSymbol(stream, index); }
int32_t CLen(const char* buffer) { return Session::CLen(Text(buffer)); }
int32_t PadSpaces(char* buffer, int32_t width) {
  return buffer != nullptr ? Session::PadSpaces(buffer, width) : 0;
}
int32_t GetSymbolChar(int32_t position, const char* buffer) {
  return Session::GetSymbolChar(position, Text(buffer));
}
int32_t SetCharSet(const char* text) { return current->SetCharSet(Text(text)); }
int32_t SymbolInCharSet(const char* buffer) { return current->SymbolInCharSet(Text(buffer)); }
int32_t SetNumberWidth(int32_t width) { return current->SetNumberWidth(width); }
int32_t WriteInteger(int32_t stream, int32_t value) {
  return current->WriteInteger(stream, value);
}
int32_t SetPinMap(int32_t entry, const char* text) {
  return current->SetPinMap(entry, Text(text));
}
int32_t WriteMap(int32_t stream, int32_t code) { return current->WriteMap(stream, code); }
int32_t WriteString(int32_t stream, const char* text) {
  return current->WriteString(stream, Text(text));
}
int32_t WriteCrLf(int32_t stream) { return current->WriteCrLf(stream); }
int32_t InsertFileInPM(const char* output_name) {
  return current->InsertFileInPM(Text(output_name));
}

}  // namespace quorbel
