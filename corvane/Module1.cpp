#include "Module1.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "Declarations.h"
#include "ReferenceCuts.h"
#include "quorbel_symbols.h"

namespace corvane {
namespace {

using namespace quorbel;

// Column widths.
constexpr int32_t kTitleWidth = 46;
constexpr int32_t kValueWidth = 29;
constexpr int32_t kReferenceWidth = 9;
constexpr int32_t kPinNumberWidth = 7;
constexpr int32_t kPinNameWidth = 15;

// The library writes node numbers at this width; a net of kind "L" resets it after its name.
constexpr int32_t kNumberWidth = 5;

// Each entry is exactly 15 characters, so the part value after the pin type stays at column 64.
constexpr const char* kPinMap[8] = {
    "Input          ", "BiDirectional  ", "Output         ", "Open Collector ",
    "Passive        ", "Hi-Z           ", "Open Emitter   ", "Power          ",
};

// Pin numbers of digits only are never omitted, whatever the option says.
constexpr const char kDigits[] = "0123456789";

constexpr const char kNameTooLong[] = "WARNING: Name is too long '";
constexpr const char kReferenceTooLong[] = "WARNING: Reference is too long '";
constexpr const char kTruncatedTo[] = "', truncated to ";

void Write(const char* text) { WriteString(kNetlistStream, text); }
void EndLine() { WriteCrLf(kNetlistStream); }

// Logs that `symbol` was cut to the fitted `buffer`. The whole text goes out through the library,
// so a text longer than a buffer is still logged in full. The line keeps its established form:
// the quote opened before the whole text is not closed after the cut one.
void WarnTruncated(const char* lead, int32_t symbol, const char* buffer) {
  WriteString(kSessionLog, lead);
  WriteSymbol(kSessionLog, symbol);
  WriteString(kSessionLog, kTruncatedTo);
  WriteString(kSessionLog, buffer);
  WriteCrLf(kSessionLog);
  ReportSeverity(99, "W");
}

// Copies `symbol` into `buffer` and fits it to `width`, warning when the text was longer.
void CopyFitted(int32_t symbol, SymbolBuffer& buffer, int32_t width, const char* lead) {
  CopySymbol(symbol, buffer);
  PadSpaces(buffer, width);
  if (SymbolLength(symbol) > width) WarnTruncated(lead, symbol, buffer);
}

// Names two different references that the column cuts to one text: the cut stays (the column
// is the format), but in every pin row the two parts now stand as one.
void WarnSameCut(std::string_view first) {
  const std::string line = "WARNING: References '" + std::string(first) + "' and '";
  WriteString(kSessionLog, line.c_str());
  WriteSymbol(kSessionLog, QUORBEL_SYMBOL_REFERENCE);
  const std::string cut_to =
      "' are the same when cut to " + std::to_string(kReferenceWidth) + " characters";
  WriteString(kSessionLog, cut_to.c_str());
  WriteCrLf(kSessionLog);
  ReportSeverity(99, "W");
}

// A title-block text fitted to 46 columns, so that its label starts at column 47.
void WriteTitleLine(SymbolBuffer& buffer, int32_t symbol, const char* label,
                    int32_t label_symbol) {
  CopySymbol(symbol, buffer);
  PadSpaces(buffer, kTitleWidth);
  Write(buffer);
  Write(label);
  WriteSymbol(kNetlistStream, label_symbol);
  EndLine();
}

}  // namespace

void BeginNetlist() {
  WriteString(kSessionLog, "Initializing");
  WriteCrLf(kSessionLog);

  for (int32_t entry = 0; entry < 8; ++entry) SetPinMap(entry, kPinMap[entry]);
  SetCharSet(kDigits);
  SetNumberWidth(kNumberWidth);

  Write("Wire List");
  EndLine();
  EndLine();

  SymbolBuffer buffer;
  WriteTitleLine(buffer, QUORBEL_SYMBOL_TITLE_NAME, "Revised: ", QUORBEL_SYMBOL_TITLE_DATE);
  WriteTitleLine(buffer, QUORBEL_SYMBOL_TITLE_SOURCE, "Revision: ", QUORBEL_SYMBOL_TITLE_REVISION);
  // The remaining title texts have no column to fit, so they go out whole.
  for (int32_t symbol = QUORBEL_SYMBOL_TITLE_COMPANY; symbol <= QUORBEL_SYMBOL_TITLE_COMMENT_4;
       ++symbol) {
    WriteSymbol(kNetlistStream, symbol);
    EndLine();
  }
  EndLine();

  // Sorting last means the nets are in order before the first one is made current.
  if (SortNetsByName) SortNets();
}

void AfterHeader() {
  SymbolBuffer value;
  SymbolBuffer reference;
  SymbolBuffer second_text;
  ReferenceCuts cuts;
  std::string whole_reference;

  Write("<<< Component List >>>");
  // Each line end closes the section heading or the row before it, so the list needs no
  // special first row.
  for (;;) {
    EndLine();
    if (LoadInstance() == 0) break;

    CopyFitted(QUORBEL_SYMBOL_VALUE, value, kValueWidth, kNameTooLong);
    Write(value);
    Write(" ");

    CopySymbol(QUORBEL_SYMBOL_REFERENCE, reference);
    // A reference that fitting may cut is kept whole beside the buffer; a shorter one stands
    // whole at the start of the fitted buffer, followed only by spaces.
    const size_t whole_size = std::strlen(reference);
    if (whole_size > kReferenceWidth) whole_reference.assign(reference, whole_size);
    PadSpaces(reference, kReferenceWidth);
    if (SymbolLength(QUORBEL_SYMBOL_REFERENCE) > kReferenceWidth) {
      WarnTruncated(kReferenceTooLong, QUORBEL_SYMBOL_REFERENCE, reference);
    }
    const std::string_view fitted(reference);
    const std::optional<std::string_view> first =
        cuts.Note(whole_size > kReferenceWidth ? std::string_view(whole_reference)
                                               : fitted.substr(0, whole_size),
                  fitted);
    if (first) WarnSameCut(*first);
    Write(reference);
    Write(" ");

    // The third column is never cut: a non-empty text goes out whole through the library even
    // when it is longer than a buffer holds. Without one the row repeats the fitted value,
    // trailing spaces and all.
    CopySymbol(QUORBEL_SYMBOL_FOOTPRINT, second_text);
    if (CLen(second_text) > 0) {
      WriteSymbol(kNetlistStream, QUORBEL_SYMBOL_FOOTPRINT);
    } else {
      Write(value);
    }
  }
  EndLine();

  Write("<<< Wire List >>>");
  EndLine();
  EndLine();
  // "PIN #" and "PIN NAME" stand three columns left of their data; the heading has always
  // looked so and readers of the files match it as it is.
  Write("  NODE  REFERENCE    PIN #   PIN NAME  ");
  Write("         PIN TYPE       PART VALUE");
  EndLine();
  EndLine();
}

void BeginNet() {
  Write("[");
  WriteSymbol(kNetlistStream, QUORBEL_SYMBOL_NODE_NUMBER);
  Write("] ");

  const int32_t kind = GetStandardSymbol(QUORBEL_SYMBOL_NET_NAME_KIND);
  if (kind == 'L') {
    WriteSymbol(kNetlistStream, QUORBEL_SYMBOL_NET_NAME);
    SetNumberWidth(kNumberWidth);
  } else if (kind == 'P' || kind == 'S') {
    WriteSymbol(kNetlistStream, QUORBEL_SYMBOL_NET_NAME);
  } else if (kind == 'N' || kind == 'U') {
    // A net without a name of its own is known by its node number.
    Write("X");
    WriteSymbol(kNetlistStream, QUORBEL_SYMBOL_NODE_NUMBER);
  }
  EndLine();
}

void NetPin() {
  SymbolBuffer reference;
  SymbolBuffer pin_number;
  SymbolBuffer pin_name;

  Write("        ");

  // The component list has already warned about a reference that is too long.
  CopySymbol(QUORBEL_SYMBOL_REFERENCE, reference);
  PadSpaces(reference, kReferenceWidth);
  Write(reference);
  Write("       ");

  CopySymbol(QUORBEL_SYMBOL_PIN_NUMBER, pin_number);
  // Grid-array pins (A1, BC12) can be left out; a pin number of digits only is always written.
  const bool omitted = OmitGridArrayPinNumbers && SymbolInCharSet(pin_number) == 0;
  if (omitted) {
    Write("        ");
  } else {
    PadSpaces(pin_number, kPinNumberWidth);
    if (SymbolLength(QUORBEL_SYMBOL_PIN_NUMBER) > kPinNumberWidth) {
      WarnTruncated(kNameTooLong, QUORBEL_SYMBOL_PIN_NUMBER, pin_number);
    }
    Write(pin_number);
    Write(" ");
  }

  CopyFitted(QUORBEL_SYMBOL_PIN_NAME, pin_name, kPinNameWidth, kNameTooLong);
  Write(pin_name);
  Write(" ");

  WriteMap(kNetlistStream, GetStandardSymbol(QUORBEL_SYMBOL_PIN_TYPE));
  WriteSymbol(kNetlistStream, QUORBEL_SYMBOL_VALUE);
  EndLine();
}

void EndNet() { EndLine(); }

void EndNetlist() {
  WriteString(kSessionLog, "Done");
  WriteCrLf(kSessionLog);
}

}  // namespace corvane

const FormatHooks kFormatHooks = {
    corvane::BeginNetlist, corvane::AfterHeader, corvane::BeginNet,
    corvane::NetPin,       corvane::EndNet,      corvane::EndNetlist,
};
