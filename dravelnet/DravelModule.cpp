#include "DravelModule.h"

#include <cstdint>
#include <limits>
#include <string>

#include "Declarations.h"
#include "quorbel_symbols.h"

namespace dravel {
namespace {

using namespace quorbel;

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Values of the latest LoadNetName and ParsePinNumber. Nothing clears them between nets, parts
// or pins; each load overwrites them.
SymbolBuffer net_name_buffer;
int32_t net_name_kind = 0;
int32_t name_legality = 0;
SymbolBuffer pin_number_buffer;
int32_t pin_value = 0;

// Numbers the "?" placeholders across the whole netlist. It is wider than the library's
// integers so that a design with more than 2147483647 placeholders still numbers each one
// uniquely instead of wrapping.
int64_t unconnected_counter = 0;

void WriteLine(int32_t stream, const char* text) {
  WriteString(stream, text);
  WriteCrLf(stream);
}

// Writes a placeholder number at the current number width. A number beyond the library's
// integers goes out as text, which is what width 1 would give.
void WriteCount(int64_t value) {
  if (value <= kInt32Max) {
    WriteInteger(kNetlistStream, static_cast<int32_t>(value));
  } else {
    WriteString(kNetlistStream, std::to_string(value).c_str());
  }
}

// A header line of a title-block text fitted to 46 columns, so that the label after it begins
// at column 47 whatever the text holds.
void WriteFittedHeaderLine(SymbolBuffer& buffer, int32_t symbol, const char* label,
                           int32_t label_symbol) {
  CopySymbol(symbol, buffer);
  PadSpaces(buffer, 46);
  WriteString(kNetlistStream, buffer);
  WriteString(kNetlistStream, label);
  WriteSymbol(kNetlistStream, label_symbol);
  WriteCrLf(kNetlistStream);
}

void WriteNetDesignation() {
  switch (net_name_kind) {
    case kKindLabel:
    case kKindPower:
    case kKindSheet:
      WriteString(kNetlistStream, net_name_buffer);
      break;
    case kKindNoName:
      WriteString(kNetlistStream, "X");
      WriteSymbol(kNetlistStream, QUORBEL_SYMBOL_NODE_NUMBER);
      break;
    case kKindUnconnected:
      WriteString(kNetlistStream, "?");
      ++unconnected_counter;
      SetNumberWidth(1);
      WriteCount(unconnected_counter);
      SetNumberWidth(5);
      break;
    default:
      // A kind this format does not know leaves the designation empty.
      break;
  }
}

// Placeholder rows for the numeric pins that the part skips before the current pin.
void WriteGapRows(int32_t previous_pin_value) {
  const int64_t first_missing = static_cast<int64_t>(previous_pin_value) + 1;
  if (pin_value == 0 || pin_value <= first_missing) return;
  const int64_t missing = pin_value - first_missing;
  if (missing > kMaxGapRows) {
    WriteString(kSessionLog, "WARNING: Pin number ");
    WriteSymbol(kSessionLog, QUORBEL_SYMBOL_PIN_NUMBER);
    WriteString(kSessionLog, " of part ");
    WriteSymbol(kSessionLog, QUORBEL_SYMBOL_REFERENCE);
    WriteString(kSessionLog, " leaves a gap of ");
    WriteString(kSessionLog, std::to_string(missing).c_str());
    WriteString(kSessionLog, " pins; no placeholders written");
    WriteCrLf(kSessionLog);
    ReportSeverity(99, "W");
    return;
  }
  SetNumberWidth(1);
  for (int64_t k = first_missing; k < pin_value; ++k) {
    WriteString(kNetlistStream, "  ( ");
    WriteInteger(kNetlistStream, static_cast<int32_t>(k));
    WriteString(kNetlistStream, " ?");
    ++unconnected_counter;
    WriteCount(unconnected_counter);
    WriteLine(kNetlistStream, " )");
  }
  SetNumberWidth(5);
}

void WritePartLine() {
  SymbolBuffer reference;
  CopySymbol(QUORBEL_SYMBOL_REFERENCE, reference);
  LoadFieldString(reference);

  SymbolBuffer time_stamp, second_text, value, part_reference;
  WriteString(kNetlistStream, " ( ");
  CopySymbol(QUORBEL_SYMBOL_TIME_STAMP, time_stamp);
  WriteString(kNetlistStream, time_stamp);
  WriteString(kNetlistStream, " ");
  CopySymbol(QUORBEL_SYMBOL_FOOTPRINT, second_text);
  CopySymbol(QUORBEL_SYMBOL_VALUE, value);
  CopySymbol(QUORBEL_SYMBOL_REFERENCE, part_reference);
  WriteString(kNetlistStream, SymbolLength(QUORBEL_SYMBOL_FOOTPRINT) >= 1 ? second_text : value);
  WriteString(kNetlistStream, " ");
  WriteString(kNetlistStream, part_reference);
  WriteString(kNetlistStream, " ");
  WriteString(kNetlistStream, value);
  WriteCrLf(kNetlistStream);
}

// The rows of the part's pins, from the current (first) pin on.
void WritePinRows() {
  int32_t previous_pin_value = 0;
  do {
    ParsePinNumber();
    WriteGapRows(previous_pin_value);
    previous_pin_value = pin_value;
    LoadNetName();
    WriteString(kNetlistStream, "  ( ");
    CopySymbol(QUORBEL_SYMBOL_PIN_NUMBER, pin_number_buffer);
    WriteString(kNetlistStream, pin_number_buffer);
    WriteString(kNetlistStream, " ");
    WriteNetDesignation();
    WriteLine(kNetlistStream, " )");
  } while (SetNext("NODES") == 1);
}

}  // namespace

void BeginNetlist() {
  WriteLine(kSessionLog, "Creating Netlist...");

  WriteLine(kNetlistStream, "( { Ravik/Dravel Netlist Format");
  SymbolBuffer buffer;
  WriteFittedHeaderLine(buffer, QUORBEL_SYMBOL_TITLE_NAME, "Revised: ", QUORBEL_SYMBOL_TITLE_DATE);
  WriteFittedHeaderLine(buffer, QUORBEL_SYMBOL_TITLE_SOURCE, "Revision: ",
                        QUORBEL_SYMBOL_TITLE_REVISION);
  for (int32_t symbol = QUORBEL_SYMBOL_TITLE_COMPANY; symbol <= QUORBEL_SYMBOL_TITLE_COMMENT_4;
       ++symbol) {
    WriteSymbol(kNetlistStream, symbol);
    WriteCrLf(kNetlistStream);
  }
  WriteCrLf(kNetlistStream);
  WriteLine(kNetlistStream, "Time Stamp - }");

  SetCharSet(kLegalNameSet);
  SetNumberWidth(5);
}

void EmptyHook() {}

void LoadNetName() {
  CopySymbol(QUORBEL_SYMBOL_NET_NAME, net_name_buffer);
  net_name_kind = GetStandardSymbol(QUORBEL_SYMBOL_NET_NAME_KIND);
  name_legality = SymbolInCharSet(net_name_buffer);
  if (name_legality != 1) net_name_kind = kKindNoName;
}

void CheckNetName() {
  LoadNetName();
  if (name_legality == 1) return;
  WriteString(kSessionLog, "WARNING: Name contains illegal characters '");
  WriteString(kSessionLog, net_name_buffer);
  WriteString(kSessionLog, "', changed to X");
  WriteSymbol(kSessionLog, QUORBEL_SYMBOL_NODE_NUMBER);
  WriteCrLf(kSessionLog);
  ReportSeverity(99, "W");
}

void ParsePinNumber() {
  SetCharSet("0123456789");
  pin_value = 0;
  CopySymbol(QUORBEL_SYMBOL_PIN_NUMBER, pin_number_buffer);
  if (SymbolInCharSet(pin_number_buffer) == 1) {
    const int32_t length = SymbolLength(QUORBEL_SYMBOL_PIN_NUMBER);
    // A number above the library's integers, or one longer than the buffer holds (whose
    // characters beyond it read as no digit), has no pin value.
    int64_t value = 0;
    bool readable = true;
    for (int32_t position = 0; position < length && readable; ++position) {
      const int32_t c = GetSymbolChar(position, pin_number_buffer);
      if (c < '0' || c > '9') {
        readable = false;
      } else {
        value = value * 10 + (c - '0');
        if (value > kInt32Max) readable = false;
      }
    }
    if (readable) pin_value = static_cast<int32_t>(value);
  }
  SetCharSet(kLegalNameSet);
}

void WritePartList() {
  unconnected_counter = 0;
  if (SetFirst("ALL") != 0) {
    do {
      // The library names every net, so a part that became current with its first pin current
      // shows a net name; a part without pins shows none and gets no pin rows.
      const bool has_pin = SymbolLength(QUORBEL_SYMBOL_NET_NAME) > 0;
      WritePartLine();
      if (has_pin) WritePinRows();
      WriteLine(kNetlistStream, " )");
    } while (SetNext("ALL") == 1);
  }
  WriteLine(kNetlistStream, ")");
  WriteLine(kSessionLog, "Done");
}

int32_t PinValue() { return pin_value; }

}  // namespace dravel

const FormatHooks kFormatHooks = {
    dravel::BeginNetlist, dravel::EmptyHook, dravel::CheckNetName,
    dravel::EmptyHook,    dravel::EmptyHook, dravel::WritePartList,
};
