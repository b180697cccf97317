// A stand-in for libquorbel.so that the frame's loader finds by name. Every call is written as
// one line to standard output, which the driver's hooks and dialog share, so one transcript
// shows library calls, hooks and closing boxes in the order they happened.
#include <cstdio>
#include <string>

#include "FrameScript.h"
#include "quorbel.h"

namespace {

// The static is local to the function, so the script is read on the first call and then reused.
// Scripted answers within one process therefore all come from the same reading.
const FrameScript& Script() {
  static const FrameScript script = ReadFrameScript();
  return script;
}

// These three variables form the pin cursor that MakeNetCurrent, FirstNetPin and NextNetPin share.
// The starting value -1 means that no net is current, so asking for pins before MakeNetCurrent
// finds none.
int32_t current_net = -1;
int32_t pins_left = 0;
int32_t pin_result = 0;

// A null pointer prints without quotes, which keeps it apart from the string "null" in the
// transcript.
std::string Text(const char* text) {
  return text == nullptr ? "null" : "\"" + std::string(text) + "\"";
}

// Handing the result back lets an entry point log and answer in one expression, so the logged
// value is also the returned one.
int32_t Record(const std::string& call, int32_t result) {
  std::printf("%s = %d\n", call.c_str(), static_cast<int>(result));
  return result;
}

// Pins are told apart by negative numbers on purpose: any nonzero result means a pin.
int32_t NextPin() {
  // Once the count is used up, further calls keep answering 0. For a net with two pins the
  // successive answers are -1, -2, 0, 0.
  if (pins_left <= 0) return 0;
  --pins_left;
  return --pin_result;
}

}  // namespace

extern "C" {

int32_t InitNetDLL(const char* command_line, const char* output_name, const char* second_name,
                   int32_t window_handle) {
  return Record("InitNetDLL(" + Text(command_line) + ", " + Text(output_name) + ", " +
                    Text(second_name) + ", " + std::to_string(window_handle) + ")",
                Script().init);
}
int32_t NetDLLCleanup(void) { return Record("NetDLLCleanup()", Script().cleanup); }
#ifndef RECORDING_WITHOUT_GETNETCOUNT
// With RECORDING_WITHOUT_GETNETCOUNT defined, the library is built without this symbol, so looking
// it up by name fails.
int32_t GetNetCount(void) { return Record("GetNetCount()", Script().NetCount()); }
#endif
int32_t MakeNetCurrent(int32_t index) {
  // Selecting a net only stores the index, unchecked; the pin cursor stays as it was until
  // FirstNetPin resets it.
  current_net = index;
  return Record("MakeNetCurrent(" + std::to_string(index) + ")", 0);
}
int32_t FirstNetPin(void) {
  const auto& pins = Script().pins;
  // The sign is tested before the cast, because a negative index would turn into a huge unsigned
  // one. With pins {2, 0}, net 0 has two pins, while nets 1, 2 and -1 all give 0 at once.
  const bool exists = current_net >= 0 && static_cast<std::size_t>(current_net) < pins.size();
  pins_left = exists ? pins[static_cast<std::size_t>(current_net)] : 0;
  // Numbering restarts here, so the first pin of a net is -1 however many pins were walked before.
  pin_result = 0;
  return Record("FirstNetPin()", NextPin());
}
int32_t NextNetPin(void) { return Record("NextNetPin()", NextPin()); }
int32_t SortNets(void) { return Record("SortNets()", 0); }
int32_t LoadInstance(void) { return Record("LoadInstance()", 0); }
int32_t SetFirst(const char* what) { return Record("SetFirst(" + Text(what) + ")", 0); }
int32_t SetNext(const char* what) { return Record("SetNext(" + Text(what) + ")", 0); }
int32_t LoadFieldString(const char* buffer) {
  return Record("LoadFieldString(" + Text(buffer) + ")", 0);
}
int32_t CopySymbol(int32_t index, char* buffer) {
  // The caller gets an empty string rather than whatever its buffer held. No size is passed, so a
  // non-null buffer must have room for at least one byte.
  if (buffer != nullptr) buffer[0] = '\0';
  return Record("CopySymbol(" + std::to_string(index) + ")", 0);
}
int32_t SymbolLength(int32_t index) {
  return Record("SymbolLength(" + std::to_string(index) + ")", 0);
}
int32_t GetStandardSymbol(int32_t index) {
  return Record("GetStandardSymbol(" + std::to_string(index) + ")", 0);
}
int32_t WriteSymbol(int32_t stream, int32_t index) {
  return Record("WriteSymbol(" + std::to_string(stream) + ", " + std::to_string(index) + ")", 0);
}
int32_t CLen(const char* buffer) { return Record("CLen(" + Text(buffer) + ")", 0); }
// The buffer is logged as it came in and left unpadded.
int32_t PadSpaces(char* buffer, int32_t width) {
  return Record("PadSpaces(" + Text(buffer) + ", " + std::to_string(width) + ")", 0);
}
int32_t GetSymbolChar(int32_t position, const char* buffer) {
  return Record("GetSymbolChar(" + std::to_string(position) + ", " + Text(buffer) + ")", 0);
}
int32_t SetCharSet(const char* text) { return Record("SetCharSet(" + Text(text) + ")", 0); }
int32_t SymbolInCharSet(const char* buffer) {
  // The fixed answer is 1, so a caller that tests for nonzero takes every symbol as belonging to
  // the set.
  return Record("SymbolInCharSet(" + Text(buffer) + ")", 1);
}
int32_t SetNumberWidth(int32_t width) {
  return Record("SetNumberWidth(" + std::to_string(width) + ")", 0);
}
int32_t WriteInteger(int32_t stream, int32_t value) {
  return Record("WriteInteger(" + std::to_string(stream) + ", " + std::to_string(value) + ")", 0);
}
int32_t SetPinMap(int32_t entry, const char* text) {
  return Record("SetPinMap(" + std::to_string(entry) + ", " + Text(text) + ")", 0);
}
int32_t WriteMap(int32_t stream, int32_t code) {
  return Record("WriteMap(" + std::to_string(stream) + ", " + std::to_string(code) + ")", 0);
}
int32_t WriteString(int32_t stream, const char* text) {
  return Record("WriteString(" + std::to_string(stream) + ", " + Text(text) + ")", 0);
}
int32_t WriteCrLf(int32_t stream) {
  return Record("WriteCrLf(" + std::to_string(stream) + ")", 0);
}
int32_t InsertFileInPM(const char* output_name) {
  return Record("InsertFileInPM(" + Text(output_name) + ")", Script().insert);
}
int32_t GetLogSeverity(void) { return Record("GetLogSeverity()", Script().log_severity); }
int32_t CopySessionLog(char* buffer, int32_t size) {
  // The terminator needs one byte, so a size of 0 or less leaves the buffer untouched.
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return Record("CopySessionLog(" + std::to_string(size) + ")", 0);
}

}  // extern "C"
