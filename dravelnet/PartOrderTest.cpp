// The part blocks over a scripted library, for pin orders and net kinds that the KiCad reader
// never produces (it walks a part's pins in ascending order and knows four kinds only).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Declarations.h"
#include "DravelModule.h"

namespace {

// The kind is a plain integer, so a case can script a code that the format does not know, such as
// 'Q'.
struct ScriptedPin {
  std::string number;
  std::string net;
  int32_t kind;
  int32_t node;
};

// Pins are visited in the order listed here, not sorted, which is how a case gets 4 before 2.
struct ScriptedPart {
  std::string reference;
  std::vector<ScriptedPin> pins;
};

// Stands in for the library's session: the part and pin cursors decide what every symbol reads,
// and the number width and character set hold whatever the module set last.
struct ScriptedLibrary {
  std::vector<ScriptedPart> parts;
  size_t part = 0;
  size_t pin = 0;
  std::string char_set;
  int32_t number_width = 1;
  // Indexed by kSessionLog and kNetlistStream, so both constants have to be below 2.
  std::string streams[2];
  int severity_reports = 0;

  // Null once either cursor has passed its end or the part has no pins; the pin symbols then read
  // as empty.
  const ScriptedPin* CurrentPin() const {
    if (part >= parts.size() || pin >= parts[part].pins.size()) return nullptr;
    return &parts[part].pins[pin];
  }
  // Pads with zeros up to the width but never cuts: at width 5, 7 becomes 00007, while at width 1
  // it stays 7. Symbol 10 goes through here too, so a width left at 1 after a placeholder would
  // turn X00007 into X7.
  std::string Number(int64_t value) const {
    std::string digits = std::to_string(value);
    if (digits.size() < static_cast<size_t>(number_width)) {
      digits.insert(0, number_width - digits.size(), '0');
    }
    return digits;
  }
  // No footprint is scripted, so it reads as empty and the part line falls back to the value. That
  // is why the expected lines read "V U1 V".
  std::string Symbol(int32_t index) const {
    const ScriptedPin* current = CurrentPin();
    const std::string reference = part < parts.size() ? parts[part].reference : "";
    switch (index) {
      case 0: return current ? current->net : "";
      case 3: return reference;
      case 4: return current ? current->number : "";
      case 7: return "V";
      case 10: return current ? Number(current->node) : "";
      case 11: return "0000000" + std::to_string(part + 1);
      default: return "";
    }
  }
};

ScriptedLibrary library;

void Append(int32_t stream, const std::string& text) {
  if (stream == kSessionLog || stream == kNetlistStream) library.streams[stream] += text;
}

}  // namespace

// The operations the format module uses, over the scripted library.
namespace quorbel {

int32_t SetFirst(const char*) {
  library.part = 0;
  library.pin = 0;
  return library.parts.empty() ? 0 : 1;
}
// "NODES" moves only within the current part, and a 0 leaves the pin cursor past the last pin. Any
// other argument goes on to the next part and back to its first pin.
int32_t SetNext(const char* what) {
  if (std::strcmp(what, "NODES") == 0) {
    if (library.CurrentPin() == nullptr) return 0;
    return ++library.pin < library.parts[library.part].pins.size() ? 1 : 0;
  }
  library.pin = 0;
  return ++library.part < library.parts.size() ? 1 : 0;
}
int32_t LoadFieldString(const char*) { return 0; }
int32_t CopySymbol(int32_t index, char* buffer) {
  std::snprintf(buffer, kSymbolBufferSize, "%s", library.Symbol(index).c_str());
  return static_cast<int32_t>(std::strlen(buffer));
}
int32_t SymbolLength(int32_t index) { return static_cast<int32_t>(library.Symbol(index).size()); }
int32_t GetStandardSymbol(int32_t index) {
  const ScriptedPin* current = library.CurrentPin();
  return index == 2 && current ? current->kind : 0;
}
int32_t WriteSymbol(int32_t stream, int32_t index) {
  Append(stream, library.Symbol(index));
  return 0;
}
// The resize cuts as well as pads, so a title longer than 46 characters still ends at column 46.
int32_t PadSpaces(char* buffer, int32_t width) {
  std::string text(buffer);
  text.resize(width, ' ');
  std::snprintf(buffer, kSymbolBufferSize, "%s", text.c_str());
  return width;
}
// A position past the end gives 0, which ParsePinNumber takes as no digit.
int32_t GetSymbolChar(int32_t position, const char* buffer) {
  return position < static_cast<int32_t>(std::strlen(buffer))
             ? static_cast<unsigned char>(buffer[position])
             : 0;
}
int32_t SetCharSet(const char* text) {
  library.char_set = text;
  return 0;
}
// An empty text passes. An empty pin number therefore gets into the digit loop, which runs zero
// times and leaves the value 0.
int32_t SymbolInCharSet(const char* buffer) {
  for (const char* c = buffer; *c != '\0'; ++c) {
    if (library.char_set.find(*c) == std::string::npos) return 0;
  }
  return 1;
}
int32_t SetNumberWidth(int32_t width) {
  library.number_width = width;
  return 0;
}
int32_t WriteInteger(int32_t stream, int32_t value) {
  Append(stream, library.Number(value));
  return 0;
}
int32_t WriteString(int32_t stream, const char* text) {
  Append(stream, text);
  return 0;
}
int32_t WriteCrLf(int32_t stream) {
  Append(stream, stream == kNetlistStream ? "\r\n" : "\n");
  return 0;
}

}  // namespace quorbel

// Takes the place of the frame's function and counts only the code and level that the module's
// warnings use.
void ReportSeverity(int16_t code, const char* level) {
  if (code == 99 && std::strcmp(level, "W") == 0) ++library.severity_reports;
}

namespace {

// The netlist body after the ten header lines, with LF for CR LF.
std::string Body() {
  std::string text = library.streams[kNetlistStream];
  // Each pass erases one header line together with its CR LF.
  for (int line = 0; line < 10; ++line) text.erase(0, text.find("\r\n") + 2);
  std::string body;
  for (char c : text) {
    if (c != '\r') body += c;
  }
  return body;
}

TEST(PartOrder, PinOrdersAndKinds) {
  constexpr int32_t L = 'L', P = 'P', S = 'S', N = 'N', U = 'U';
  struct Case {
    const char* why;
    std::vector<ScriptedPart> parts;
    const char* body;
    const char* log = "Creating Netlist...\nDone\n";
  };
  // In the first case pin 4 follows the initial value 0, so 1 to 3 are missing; pin 2 then follows
  // 4, where the first missing number would be 5, so no row is due. A pin without a value, such as
  // A1, sets the previous value back to 0, and a following 5 writes 1 to 4 again. After 2147483647
  // the first missing number is 2147483648, which needs the module's 64-bit arithmetic.
  const Case cases[] = {
      {"4 then 2: rows 1 to 3 before 4, none before 2; width 5 again after the gap rows",
       {{"U1", {{"4", "A", P, 1}, {"2", "N00007", N, 7}}}},
       " ( 00000001 V U1 V\n  ( 1 ?1 )\n  ( 2 ?2 )\n  ( 3 ?3 )\n  ( 4 A )\n  ( 2 X00007 )\n"
       " )\n)\n"},
      {"1, 2, A1, 5: A1 starts the count again, so 1 and 2 stand twice",
       {{"U1", {{"1", "A", P, 1}, {"2", "A", P, 1}, {"A1", "A", P, 1}, {"5", "A", P, 1}}}},
       " ( 00000001 V U1 V\n  ( 1 A )\n  ( 2 A )\n  ( A1 A )\n  ( 1 ?1 )\n  ( 2 ?2 )\n"
       "  ( 3 ?3 )\n  ( 4 ?4 )\n  ( 5 A )\n )\n)\n"},
      {"kinds: S by name, L by name, an unknown kind writes no designation, U counts on",
       {{"U1", {{"1", "/X", S, 1}, {"2", "/Y", L, 2}, {"3", "Z", 'Q', 3}, {"4", "U00004", U, 4},
                {"5", "N00005", N, 5}}}},
       " ( 00000001 V U1 V\n  ( 1 /X )\n  ( 2 /Y )\n  ( 3  )\n  ( 4 ?1 )\n  ( 5 X00005 )\n"
       " )\n)\n"},
      {"an empty pin number has no value: the pin after it counts from 1 again",
       {{"U1", {{"2", "A", P, 1}, {"", "A", P, 1}, {"3", "A", P, 1}}}},
       " ( 00000001 V U1 V\n  ( 1 ?1 )\n  ( 2 A )\n  (  A )\n  ( 1 ?2 )\n  ( 2 ?3 )\n"
       "  ( 3 A )\n )\n)\n"},
      {"2147483647 then a lower pin: the first gap is too big to write, the second none",
       {{"U1", {{"2147483647", "A", P, 1}, {"5", "A", P, 1}}}},
       " ( 00000001 V U1 V\n  ( 2147483647 A )\n  ( 5 A )\n )\n)\n",
       "Creating Netlist...\nWARNING: Pin number 2147483647 of part U1 leaves a gap of "
       "2147483646 pins; no placeholders written\nDone\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh library empties the streams and puts the width back to 1, so BeginNetlist has to run
    // before WritePartList to set width 5. The placeholder count needs no reset here, as
    // WritePartList starts it from 0.
    library = ScriptedLibrary{};
    library.parts = c.parts;
    dravel::BeginNetlist();
    dravel::WritePartList();
    EXPECT_EQ(Body(), c.body);
    EXPECT_EQ(library.streams[kSessionLog], c.log);
    // The comparison turns the bool into 0 or 1, so a log with a warning needs exactly one report.
    EXPECT_EQ(library.severity_reports, std::string(c.log).find("WARNING") != std::string::npos);
    // Gap rows, placeholders and pin parsing change the width or the set for a while; both must be
    // back when the run ends.
    EXPECT_EQ(library.number_width, 5);
    EXPECT_EQ(library.char_set, dravel::kLegalNameSet);
  }
}

}  // namespace
