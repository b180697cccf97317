#pragma once

#include <cstdint>

/// The operations of the netlist access library, as the frame and the format modules call
/// them. Two units define them: LibraryBinding.cpp loads libquorbel.so by name at the first call
/// of any of them and binds each operation by name at its own first call (a missing library or
/// operation ends the program with exit status 2); InProcessBinding.cpp sends them to a session
/// in the same process, for fuzz targets and unit tests. Buffers are symbol buffers
/// (kSymbolBufferSize bytes).
namespace quorbel {

inline constexpr int kSymbolBufferSize = 256;  // 255 bytes and the NUL

int32_t InitNetDLL(const char* command_line, const char* output_name, const char* second_name,
                   int32_t window_handle);
int32_t NetDLLCleanup();
int32_t GetNetCount();
int32_t MakeNetCurrent(int32_t index);
int32_t FirstNetPin();
int32_t NextNetPin();
int32_t SortNets();
int32_t LoadInstance();
int32_t SetFirst(const char* what);
int32_t SetNext(const char* what);
int32_t LoadFieldString(const char* buffer);
int32_t CopySymbol(int32_t index, char* buffer);
int32_t SymbolLength(int32_t index);
int32_t GetStandardSymbol(int32_t index);
int32_t WriteSymbol(int32_t stream, int32_t index);
int32_t CLen(const char* buffer);
int32_t PadSpaces(char* buffer, int32_t width);
int32_t GetSymbolChar(int32_t position, const char* buffer);
int32_t SetCharSet(const char* text);
int32_t SymbolInCharSet(const char* buffer);
int32_t SetNumberWidth(int32_t width);
int32_t WriteInteger(int32_t stream, int32_t value);
int32_t SetPinMap(int32_t entry, const char* text);
int32_t WriteMap(int32_t stream, int32_t code);
int32_t WriteString(int32_t stream, const char* text);
int32_t WriteCrLf(int32_t stream);
int32_t InsertFileInPM(const char* output_name);
int32_t GetLogSeverity();
int32_t CopySessionLog(char* buffer, int32_t size);

}  // namespace quorbel

/// Stream numbers of the library's write operations.
inline constexpr int32_t kSessionLog = 0;
inline constexpr int32_t kNetlistStream = 1;

/// A symbol buffer: 255 bytes and the NUL, all NUL when made.
struct SymbolBuffer {
  char text[quorbel::kSymbolBufferSize] = {};
  operator char*() { return text; }
  operator const char*() const { return text; }
};
