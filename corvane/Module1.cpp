#include "Module1.h"

#include <cstdint>

#include "Declarations.h"

namespace corvane {
namespace {

using namespace quorbel;

// Standard symbols the wire list reads.
constexpr int32_t kNetName = 0;
constexpr int32_t kNetNameKind = 2;
constexpr int32_t kReference = 3;
constexpr int32_t kPinNumber = 4;
constexpr int32_t kPinName = 5;
constexpr int32_t kValue = 7;
constexpr int32_t kSecondText = 8;
constexpr int32_t kPinType = 9;
constexpr int32_t kNodeNumber = 10;
constexpr int32_t kTitleSource = 25;
constexpr int32_t kTitleDate = 26;
constexpr int32_t kTitleRevision = 27;
constexpr int32_t kTitleName = 28;
constexpr int32_t kTitleCompany = 29;
constexpr int32_t kTitleLastComment = 33;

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
  WriteTitleLine(buffer, kTitleName, "Revised: ", kTitleDate);
  WriteTitleLine(buffer, kTitleSource, "Revision: ", kTitleRevision);
  // The remaining title texts have no column to fit, so they go out whole.
  for (int32_t symbol = kTitleCompany; symbol <= kTitleLastComment; ++symbol) {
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

  Write("<<< Component List >>>");
  // Each line end closes the section heading or the row before it, so the list needs no
  // special first row.
  for (;;) {
    EndLine();
    if (LoadInstance() == 0) break;

    CopyFitted(kValue, value, kValueWidth, kNameTooLong);
    Write(value);
    Write(" ");

    CopyFitted(kReference, reference, kReferenceWidth, kReferenceTooLong);
    Write(reference);
    Write(" ");

    // The third column is never cut: a non-empty text goes out whole through the library even
    // when it is longer than a buffer holds. Without one the row repeats the fitted value,
    // trailing spaces and all.
    CopySymbol(kSecondText, second_text);
    if (CLen(second_text) > 0) {
      WriteSymbol(kNetlistStream, kSecondText);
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
  WriteSymbol(kNetlistStream, kNodeNumber);
  Write("] ");

  const int32_t kind = GetStandardSymbol(kNetNameKind);
  if (kind == 'L') {
    WriteSymbol(kNetlistStream, kNetName);
    SetNumberWidth(kNumberWidth);
  } else if (kind == 'P' || kind == 'S') {
    WriteSymbol(kNetlistStream, kNetName);
  } else if (kind == 'N' || kind == 'U') {
    // A net without a name of its own is known by its node number.
    Write("X");
    WriteSymbol(kNetlistStream, kNodeNumber);
  }
  EndLine();
}

void NetPin() {
  SymbolBuffer reference;
  SymbolBuffer pin_number;
  SymbolBuffer pin_name;

  Write("        ");

  // The component list has already warned about a reference that is too long.
  CopySymbol(kReference, reference);
  PadSpaces(reference, kReferenceWidth);
  Write(reference);
  Write("       ");

  CopySymbol(kPinNumber, pin_number);
  // Grid-array pins (A1, BC12) can be left out; a pin number of digits only is always written.
  const bool omitted = OmitGridArrayPinNumbers && SymbolInCharSet(pin_number) == 0;
  if (omitted) {
    Write("        ");
  } else {
    PadSpaces(pin_number, kPinNumberWidth);
    if (SymbolLength(kPinNumber) > kPinNumberWidth) {
      WarnTruncated(kNameTooLong, kPinNumber, pin_number);
    }
    Write(pin_number);
    Write(" ");
  }

  CopyFitted(kPinName, pin_name, kPinNameWidth, kNameTooLong);
  Write(pin_name);
  Write(" ");

  WriteMap(kNetlistStream, GetStandardSymbol(kPinType));
  WriteSymbol(kNetlistStream, kValue);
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
