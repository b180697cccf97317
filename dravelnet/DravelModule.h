#pragma once

#include <cstdint>

/// The Dravel netlist format module: a comment header, then one parenthesised block per part
/// instance with one row per pin naming the net on that pin. The net loop of the run only checks
/// net names; the whole body is written at the end from the library's part traversal.
namespace dravel {

/// The characters a net name may hold and still be written as it stands (87 characters).
inline constexpr const char kLegalNameSet[] =
    "~`!@#$%^&*_-+=[]|\\\\':/><.0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

/// Net-name kinds, as the character codes of standard symbol 2.
inline constexpr int32_t kKindLabel = 'L';
inline constexpr int32_t kKindPower = 'P';
inline constexpr int32_t kKindSheet = 'S';
inline constexpr int32_t kKindNoName = 'N';
inline constexpr int32_t kKindUnconnected = 'U';

/// A gap of more missing pins than this gets a warning instead of placeholder rows, so a stray
/// pin number such as 99999999 cannot make a file of gigabytes.
inline constexpr int64_t kMaxGapRows = 100000;

/// Logs the start, writes the ten header lines and sets the legal name set and number width 5.
void BeginNetlist();
/// The hooks that have nothing to do in this format.
void EmptyHook();
/// Loads the current net's name and warns on the session log when it holds illegal characters.
void CheckNetName();
/// Loads the current net's name, kind (78 when the name is illegal) and the name's legality.
void LoadNetName();
/// Reads the current pin's number as a decimal pin value; 0 when it is not all digits, empty or
/// above 2147483647.
void ParsePinNumber();
/// Writes every part block, the closing line, and logs "Done".
void WritePartList();

/// The pin value that the latest ParsePinNumber left.
int32_t PinValue();

}  // namespace dravel
