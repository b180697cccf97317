/* The netlist access library: a netlisting session over one circuit design.
 *
 * Every integer is a signed 32-bit integer and every text 8-bit and ended by a NUL. A "symbol
 * buffer" is caller-owned storage of at least 256 bytes: the library writes at most 255 bytes
 * and a NUL into it and reads it only up to its first NUL or its 255th byte. Lengths and widths
 * count characters (code points) where a text is valid UTF-8, and no cut falls inside one; a
 * text that is not valid UTF-8 is counted byte by byte.
 * Stream 0 is the session log, stream 1 the netlist stream. No call but InsertFileInPM has any
 * effect before InitNetDLL succeeded or after NetDLLCleanup; such calls give a nonzero result.
 */
#ifndef QUORBEL_H
#define QUORBEL_H

#include <stdint.h>

#include "quorbel_symbols.h"

#if defined(QUORBEL_BUILDING) && defined(_WIN32)
#define QUORBEL_API __declspec(dllexport)
#elif defined(QUORBEL_BUILDING)
#define QUORBEL_API __attribute__((visibility("default")))
#else
#define QUORBEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/// Opens the session: reads the design named in `command_line` and creates the output. 0: open.
QUORBEL_API int32_t InitNetDLL(const char* command_line, const char* output_name,
                               const char* second_name, int32_t window_handle);
/// Ends the session and puts the output file in place. 0: the whole netlist was written.
QUORBEL_API int32_t NetDLLCleanup(void);
/// The number of nets of the design.
QUORBEL_API int32_t GetNetCount(void);
/// Makes net `index` (from 0) current, with no pin current. 0: done; nonzero: no such net.
QUORBEL_API int32_t MakeNetCurrent(int32_t index);
/// Makes the first (next) pin of the current net current. Nonzero: a pin is current; 0: none left.
QUORBEL_API int32_t FirstNetPin(void);
QUORBEL_API int32_t NextNetPin(void);
/// From now on net indices walk the nets in natural order of their names. 0: done.
QUORBEL_API int32_t SortNets(void);
/// Makes the next part of the component list current. Nonzero: loaded; 0: none left.
QUORBEL_API int32_t LoadInstance(void);
/// "ALL": the first part and its first pin become current. 1: a part is current; 0: none.
QUORBEL_API int32_t SetFirst(const char* what);
/// "NODES": the next pin of the current part; "ALL": the next part and its first pin.
/// 1: it became current; 0: none left.
QUORBEL_API int32_t SetNext(const char* what);
/// Makes the part whose reference is in `buffer` current. 0: found.
QUORBEL_API int32_t LoadFieldString(const char* buffer);
/// Copies standard symbol `index` (0 to 33, see quorbel_symbol) into `buffer`, cut to 255
/// bytes (fewer where that would split a character). The number of bytes copied.
QUORBEL_API int32_t CopySymbol(int32_t index, char* buffer);
/// The whole length of standard symbol `index` in characters, which may exceed 255.
QUORBEL_API int32_t SymbolLength(int32_t index);
/// Standard symbol `index` as a number: 2 the net-name kind's character code, 9 the pin-type
/// code, 10 the node number; 0 for every other index and where there is no such object.
QUORBEL_API int32_t GetStandardSymbol(int32_t index);
/// Writes standard symbol `index` whole to `stream`. 0: written.
QUORBEL_API int32_t WriteSymbol(int32_t stream, int32_t index);
/// The length of the text in `buffer` in characters.
QUORBEL_API int32_t CLen(const char* buffer);
/// Rewrites `buffer` to exactly `width` characters (0 to 255; more is taken as 255): the text
/// cut, or filled with trailing spaces. Where `width` characters take more than 255 bytes, the
/// buffer holds as many as fit in 255. The number of characters it holds.
QUORBEL_API int32_t PadSpaces(char* buffer, int32_t width);
/// The character code (0 to 255) at `position` of `buffer`; 0 outside the text.
QUORBEL_API int32_t GetSymbolChar(int32_t position, const char* buffer);
/// Makes the characters of `text` the current character set. 0: done.
QUORBEL_API int32_t SetCharSet(const char* text);
/// 1 when every character of `buffer` is in the current character set (also when it is empty),
/// else 0.
QUORBEL_API int32_t SymbolInCharSet(const char* buffer);
/// Numbers written from now on have at least `width` digits (taken between 1 and 10). 0: done.
QUORBEL_API int32_t SetNumberWidth(int32_t width);
/// Writes `value` at the current number width. 0: written.
QUORBEL_API int32_t WriteInteger(int32_t stream, int32_t value);
/// Sets pin map entry `entry` (0 to 7) to `text`. 0: set.
QUORBEL_API int32_t SetPinMap(int32_t entry, const char* text);
/// Writes the pin map entry of pin-type code `code`; 15 spaces for a code without one. 0: written.
QUORBEL_API int32_t WriteMap(int32_t stream, int32_t code);
/// Writes `text` without a line end. 0: written.
QUORBEL_API int32_t WriteString(int32_t stream, const char* text);
/// Ends the current line: CR LF on the netlist stream, LF on the session log. 0: written.
QUORBEL_API int32_t WriteCrLf(int32_t stream);
/// Hands `output_name` to the project manager (the --project list). 0: done or nothing to do;
/// nonzero: it failed, and the session log says why.
QUORBEL_API int32_t InsertFileInPM(const char* output_name);

/* What the session log reported. The session log (stream 0) takes the library's own lines, such
 * as a part that is not in the component list, as well as the program's. These two operations
 * tell the program what the log got since the latest InitNetDLL began, so that every warning
 * and error of a run reaches the user's closing box. Both keep their answer after
 * NetDLLCleanup and after InsertFileInPM, until the next InitNetDLL; a program asks last. */

/// The worst line the session log got, as a character code: 'E' (69) when a line began
/// "ERROR: ", else 'W' (87) when one began "WARNING: ", else 0.
QUORBEL_API int32_t GetLogSeverity(void);
/// Copies the session log's lines into `buffer` of `size` bytes, cut to `size` - 1 bytes and
/// NUL-ended (nothing is written when `size` is below 1), each line ended by LF. Of a long log
/// the first 64 KiB of whole lines are kept, and a last line counts those left out. The length
/// of the whole text, so a program may call again with a buffer of that length and the NUL.
QUORBEL_API int32_t CopySessionLog(char* buffer, int32_t size);

#ifdef __cplusplus
}
#endif

#endif /* QUORBEL_H */
