// The C operations of libquorbel.so over the one session of the process. No exception leaves
// these functions, and a null text counts as an empty one.
#include "quorbel.h"

#include <new>

#include "Session.h"

namespace {

// Built by the first call that needs it and shared by all later ones, so what one operation makes
// current is still there for the next.
quorbel::Session& TheSession() {
  // Destroyed at exit, which removes the temporary output of a session that never ended.
  static quorbel::Session session;
  return session;
}

const char* Text(const char* text) { return text != nullptr ? text : ""; }

// Runs `operation` on the session and gives its result, or `failure` if it throws. Each caller
// picks the `failure` that suits its own results: 1 or -1 where 0 means done, 0 where the result
// is a count or a length. An exception that left a handler here would end the process, because of
// noexcept, rather than unwind into the C caller.
template <typename Operation>
int32_t Guarded(int32_t failure, Operation operation) noexcept {
  try {
    return operation(TheSession());
  } catch (const std::bad_alloc&) {
    // Running out of memory is also passed on to the session; any other exception shows only in
    // the returned value.
    TheSession().FailOutOfMemory();
  } catch (...) {
  }
  return failure;
}

}  // namespace

extern "C" {

// The last two parameters are accepted for the signature's sake and ignored.
int32_t InitNetDLL(const char* command_line, const char* output_name, const char*, int32_t) {
  return Guarded(1, [&](quorbel::Session& s) {
    return s.InitNetDLL(Text(command_line), Text(output_name));
  });
}

int32_t NetDLLCleanup(void) {
  return Guarded(1, [](quorbel::Session& s) { return s.NetDLLCleanup(); });
}

int32_t GetNetCount(void) {
  return Guarded(0, [](quorbel::Session& s) { return s.GetNetCount(); });
}

int32_t MakeNetCurrent(int32_t index) {
  return Guarded(-1, [&](quorbel::Session& s) { return s.MakeNetCurrent(index); });
}

int32_t FirstNetPin(void) {
  return Guarded(0, [](quorbel::Session& s) { return s.FirstNetPin(); });
}

int32_t NextNetPin(void) {
  return Guarded(0, [](quorbel::Session& s) { return s.NextNetPin(); });
}

int32_t SortNets(void) {
  return Guarded(-1, [](quorbel::Session& s) { return s.SortNets(); });
}

// An exception gives 0, the same answer as the end of the list, so a loop over the parts stops
// either way.
int32_t LoadInstance(void) {
  return Guarded(0, [](quorbel::Session& s) { return s.LoadInstance(); });
}

// The failure value -1 differs from both 1 (a part is current) and 0 (none), so callers should
// compare with 1 rather than test for nonzero. SetNext does the same.
int32_t SetFirst(const char* what) {
  return Guarded(-1, [&](quorbel::Session& s) { return s.SetFirst(Text(what)); });
}

int32_t SetNext(const char* what) {
  return Guarded(-1, [&](quorbel::Session& s) { return s.SetNext(Text(what)); });
}

int32_t LoadFieldString(const char* buffer) {
  return Guarded(-1, [&](quorbel::Session& s) { return s.LoadFieldString(Text(buffer)); });
}

// The buffer is written to, so a null one cannot be replaced by the empty literal of Text; it is
// turned away before the session is reached.
int32_t CopySymbol(int32_t index, char* buffer) {
  if (buffer == nullptr) return 0;
  return Guarded(0, [&](quorbel::Session& s) { return s.CopySymbol(index, buffer); });
}

int32_t SymbolLength(int32_t index) {
  return Guarded(0, [&](quorbel::Session& s) { return s.SymbolLength(index); });
}

int32_t GetStandardSymbol(int32_t index) {
  return Guarded(0, [&](quorbel::Session& s) { return s.GetStandardSymbol(index); });
}

int32_t WriteSymbol(int32_t stream, int32_t index) {
  return Guarded(1, [&](quorbel::Session& s) { return s.WriteSymbol(stream, index); });
}

// Needs no session state, so it neither goes through Guarded nor causes the session to be built;
// GetSymbolChar works the same way.
int32_t CLen(const char* buffer) { return quorbel::Session::CLen(Text(buffer)); }

int32_t PadSpaces(char* buffer, int32_t width) {
  if (buffer == nullptr) return 0;
  return Guarded(0, [&](quorbel::Session& s) { return s.PadSpaces(buffer, width); });
}

int32_t GetSymbolChar(int32_t position, const char* buffer) {
  return quorbel::Session::GetSymbolChar(position, Text(buffer));
}

int32_t SetCharSet(const char* text) {
  return Guarded(-1, [&](quorbel::Session& s) { return s.SetCharSet(Text(text)); });
}

int32_t SymbolInCharSet(const char* buffer) {
  return Guarded(0, [&](quorbel::Session& s) { return s.SymbolInCharSet(Text(buffer)); });
}

int32_t SetNumberWidth(int32_t width) {
  return Guarded(-1, [&](quorbel::Session& s) { return s.SetNumberWidth(width); });
}

int32_t WriteInteger(int32_t stream, int32_t value) {
  return Guarded(1, [&](quorbel::Session& s) { return s.WriteInteger(stream, value); });
}

int32_t SetPinMap(int32_t entry, const char* text) {
  return Guarded(-1, [&](quorbel::Session& s) { return s.SetPinMap(entry, Text(text)); });
}

int32_t WriteMap(int32_t stream, int32_t code) {
  return Guarded(1, [&](quorbel::Session& s) { return s.WriteMap(stream, code); });
}

int32_t WriteString(int32_t stream, const char* text) {
  return Guarded(1, [&](quorbel::Session& s) { return s.WriteString(stream, Text(text)); });
}

int32_t WriteCrLf(int32_t stream) {
  return Guarded(1, [&](quorbel::Session& s) { return s.WriteCrLf(stream); });
}

int32_t InsertFileInPM(const char* output_name) {
  return Guarded(1, [&](quorbel::Session& s) { return s.InsertFileInPM(Text(output_name)); });
}

int32_t GetLogSeverity(void) {
  return Guarded(0, [](quorbel::Session& s) { return s.GetLogSeverity(); });
}

// A null buffer is taken as one of size 0, so nothing is written but the length still comes back.
// A program can ask this way first: on an answer of 120, it calls again with 121 bytes, which
// leaves room for the NUL.
int32_t CopySessionLog(char* buffer, int32_t size) {
  if (buffer == nullptr) size = 0;
  return Guarded(0, [&](quorbel::Session& s) { return s.CopySessionLog(buffer, size); });
}

}  // extern "C"
