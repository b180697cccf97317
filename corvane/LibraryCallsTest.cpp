// The wire list module over a recording library: every call it makes, in order. The library's
// calls are what the host sees of the module, and some of them (SortNets, the number width
// after a label net, the digits test) leave no mark of their own in the output. It also gives
// net-name kinds that the KiCad reader never produces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Declarations.h"
#include "Module1.h"

namespace {

struct RecordingLibrary {
  std::map<int32_t, std::string> symbols;  // of the current net, pin or part
  std::map<int32_t, int32_t> codes;        // GetStandardSymbol
  std::vector<std::map<int32_t, std::string>> parts;  // for LoadInstance
  size_t next_part = 0;
  std::string char_set;
  std::string trace;

  // One call a line, so a failed comparison shows as a line-by-line difference.
  void Record(const std::string& call) { trace += call + "\n"; }
  // A symbol that was not set reads as empty text, so a test sets just the ones whose text matters
  // to it.
  std::string Symbol(int32_t index) const {
    auto it = symbols.find(index);
    return it == symbols.end() ? "" : it->second;
  }
};

// The library's operations are free functions without a context argument, so their state has to be
// global.
RecordingLibrary library;

// The quotes make trailing spaces visible, which is what most column checks depend on. The text is
// not escaped and must not be null.
std::string Quoted(const char* text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// The run-wide values that the frame owns.
bool SortNetsByName = false;
// Module1.cpp reads these two at the time of each call, so a test sets them before it calls a
// hook.
bool OmitGridArrayPinNumbers = false;
// Recorded like a library call and kept in the same trace, which fixes its place after the
// warning's text. No status is raised here.
void ReportSeverity(int16_t code, const char* level) {
  library.Record("ReportSeverity(" + std::to_string(code) + "," + Quoted(level) + ")");
}

// The operations the module calls, recorded with what they were given.
namespace quorbel {

int32_t SortNets() {
  library.Record("SortNets");
  return 0;
}
// The call is recorded before the end is tested, so two parts give three LoadInstance lines, the
// last one returning 0. The symbols are replaced as a whole, so a text of the previous part cannot
// show up in the next.
int32_t LoadInstance() {
  library.Record("LoadInstance");
  if (library.next_part >= library.parts.size()) return 0;
  library.symbols = library.parts[library.next_part++];
  return 1;
}
// The text is cut to leave room for the terminator, and size() + 1 copies that terminator too, so
// the buffer is not overrun.
int32_t CopySymbol(int32_t index, char* buffer) {
  library.Record("CopySymbol(" + std::to_string(index) + ")");
  const std::string text = library.Symbol(index).substr(0, kSymbolBufferSize - 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}
// Measures the whole text and not the copy in a buffer. The module compares this with the column
// width after fitting, when the buffer no longer shows that anything was cut.
int32_t SymbolLength(int32_t index) {
  library.Record("SymbolLength(" + std::to_string(index) + ")");
  return static_cast<int32_t>(library.Symbol(index).size());
}
// Looking up an index that was not set inserts 0, so an unset kind acts like code 0.
int32_t GetStandardSymbol(int32_t index) {
  library.Record("GetStandardSymbol(" + std::to_string(index) + ")");
  return library.codes[index];
}
// Records the index and not the text, so a trace tells a text written whole by the library from
// one written out of a fitted buffer with WriteString.
int32_t WriteSymbol(int32_t stream, int32_t index) {
  library.Record("WriteSymbol(" + std::to_string(stream) + "," + std::to_string(index) + ")");
  return 0;
}
int32_t CLen(const char* buffer) {
  library.Record("CLen");
  return static_cast<int32_t>(std::strlen(buffer));
}
// Pads or cuts to exactly `width` characters: at width 9, "R1" gains seven spaces, while
// "REF4567890" loses its last character to the terminator written at index 9. The buffer must hold
// width + 1 characters.
int32_t PadSpaces(char* buffer, int32_t width) {
  library.Record("PadSpaces(" + std::to_string(width) + ")");
  const size_t length = std::strlen(buffer);
  const size_t fitted = static_cast<size_t>(width);
  if (length < fitted) std::memset(buffer + length, ' ', fitted - length);
  buffer[fitted] = '\0';
  return 0;
}
// Keeps the set for SymbolInCharSet, so the two work together as they do for the module.
int32_t SetCharSet(const char* text) {
  library.Record("SetCharSet(" + Quoted(text) + ")");
  library.char_set = text;
  return 0;
}
// Returns 1 when no character lies outside the set: with the digits set, "12" gives 1 and "A1"
// gives 0. Empty text gives 1 as well, having no character to object to.
int32_t SymbolInCharSet(const char* buffer) {
  library.Record("SymbolInCharSet");
  const std::string text = buffer;
  return text.find_first_not_of(library.char_set) == std::string::npos ? 1 : 0;
}
int32_t SetNumberWidth(int32_t width) {
  library.Record("SetNumberWidth(" + std::to_string(width) + ")");
  return 0;
}
int32_t SetPinMap(int32_t entry, const char* text) {
  library.Record("SetPinMap(" + std::to_string(entry) + "," + Quoted(text) + ")");
  return 0;
}
// The code is what GetStandardSymbol returned, so the trace shows that it was passed on unchanged.
int32_t WriteMap(int32_t stream, int32_t code) {
  library.Record("WriteMap(" + std::to_string(stream) + "," + std::to_string(code) + ")");
  return 0;
}
int32_t WriteString(int32_t stream, const char* text) {
  library.Record("WriteString(" + std::to_string(stream) + "," + Quoted(text) + ")");
  return 0;
}
int32_t WriteCrLf(int32_t stream) {
  library.Record("WriteCrLf(" + std::to_string(stream) + ")");
  return 0;
}

}  // namespace quorbel

namespace {

// Tests share the recorder and the two option flags within one process, so each starts from a
// clean state and does not depend on the order of the tests.
class LibraryCallsTest : public testing::Test {
 protected:
  void SetUp() override {
    library = RecordingLibrary{};
    SortNetsByName = false;
    OmitGridArrayPinNumbers = false;
  }
};

std::string Spaces(size_t n) { return std::string(n, ' '); }

// The library has to be set up before anything is written to the netlist, and sorting has to come
// last; one exact trace checks both.
TEST_F(LibraryCallsTest, BeginNetlistSetsUpTheLibraryWritesTheTitleAndSortsLast) {
  // The title is 49 characters long, three more than its column, and is cut to 46. No warning is
  // expected for it, unlike the cuts in the component list.
  const std::string title = "A title longer than the forty-six columns it gets";
  const std::string expected_start =
      "WriteString(0,\"Initializing\")\n"
      "WriteCrLf(0)\n"
      "SetPinMap(0,\"Input          \")\n"
      "SetPinMap(1,\"BiDirectional  \")\n"
      "SetPinMap(2,\"Output         \")\n"
      "SetPinMap(3,\"Open Collector \")\n"
      "SetPinMap(4,\"Passive        \")\n"
      "SetPinMap(5,\"Hi-Z           \")\n"
      "SetPinMap(6,\"Open Emitter   \")\n"
      "SetPinMap(7,\"Power          \")\n"
      "SetCharSet(\"0123456789\")\n"
      "SetNumberWidth(5)\n"
      "WriteString(1,\"Wire List\")\n"
      "WriteCrLf(1)\n"
      "WriteCrLf(1)\n"
      "CopySymbol(28)\n"
      "PadSpaces(46)\n"
      "WriteString(1,\"" + title.substr(0, 46) + "\")\n"
      "WriteString(1,\"Revised: \")\n"
      "WriteSymbol(1,26)\n"
      "WriteCrLf(1)\n"
      "CopySymbol(25)\n"
      "PadSpaces(46)\n"
      "WriteString(1,\"src" + Spaces(43) + "\")\n"
      "WriteString(1,\"Revision: \")\n"
      "WriteSymbol(1,27)\n"
      "WriteCrLf(1)\n"
      "WriteSymbol(1,29)\nWriteCrLf(1)\n"
      "WriteSymbol(1,30)\nWriteCrLf(1)\n"
      "WriteSymbol(1,31)\nWriteCrLf(1)\n"
      "WriteSymbol(1,32)\nWriteCrLf(1)\n"
      "WriteSymbol(1,33)\nWriteCrLf(1)\n"
      "WriteCrLf(1)\n";
  // The two runs share the expected start, so the option may add one SortNets call at the end and
  // change nothing else.
  for (bool sort : {false, true}) {
    SCOPED_TRACE(sort ? "sorted" : "not sorted");
    library = RecordingLibrary{};
    // "src" is padded with 43 spaces to 46 columns. The other title texts stay unset, as the trace
    // holds just their indexes.
    library.symbols = {{28, title}, {25, "src"}};
    SortNetsByName = sort;
    corvane::BeginNetlist();
    EXPECT_EQ(library.trace, expected_start + (sort ? "SortNets\n" : ""));
  }
}

// Each of the two parts overruns a different column, so both warning texts are checked, and each
// part also shows that the column that fits stays silent.
TEST_F(LibraryCallsTest, AfterHeaderWalksEveryPartAndWarnsAfterFittingBeforeWriting) {
  const std::string v29 = std::string(29, 'v');
  // The first value has 30 characters for 29 columns, and its empty footprint makes the row repeat
  // the fitted value. The second part's reference has 10 characters for 9 columns, and its
  // footprint is written whole by WriteSymbol(1,8).
  library.parts = {{{7, v29 + "w"}, {3, "R1"}, {8, ""}},
                   {{7, "C"}, {3, "REF4567890"}, {8, "FP"}}};
  corvane::AfterHeader();
  // Every row asks for the length after PadSpaces, even when the text fits. The warning comes
  // between that and the write, so the log line precedes the row it speaks of.
  EXPECT_EQ(library.trace,
            "WriteString(1,\"<<< Component List >>>\")\n"
            "WriteCrLf(1)\n"
            "LoadInstance\n"
            "CopySymbol(7)\n"
            "PadSpaces(29)\n"
            "SymbolLength(7)\n"
            "WriteString(0,\"WARNING: Name is too long '\")\n"
            "WriteSymbol(0,7)\n"
            "WriteString(0,\"', truncated to \")\n"
            "WriteString(0,\"" + v29 + "\")\n"
            "WriteCrLf(0)\n"
            "ReportSeverity(99,\"W\")\n"
            "WriteString(1,\"" + v29 + "\")\n"
            "WriteString(1,\" \")\n"
            "CopySymbol(3)\n"
            "PadSpaces(9)\n"
            "SymbolLength(3)\n"
            "WriteString(1,\"R1       \")\n"
            "WriteString(1,\" \")\n"
            "CopySymbol(8)\n"
            "CLen\n"
            "WriteString(1,\"" + v29 + "\")\n"
            "WriteCrLf(1)\n"
            "LoadInstance\n"
            "CopySymbol(7)\n"
            "PadSpaces(29)\n"
            "SymbolLength(7)\n"
            "WriteString(1,\"C" + Spaces(28) + "\")\n"
            "WriteString(1,\" \")\n"
            "CopySymbol(3)\n"
            "PadSpaces(9)\n"
            "SymbolLength(3)\n"
            "WriteString(0,\"WARNING: Reference is too long '\")\n"
            "WriteSymbol(0,3)\n"
            "WriteString(0,\"', truncated to \")\n"
            "WriteString(0,\"REF456789\")\n"
            "WriteCrLf(0)\n"
            "ReportSeverity(99,\"W\")\n"
            "WriteString(1,\"REF456789\")\n"
            "WriteString(1,\" \")\n"
            "CopySymbol(8)\n"
            "CLen\n"
            "WriteSymbol(1,8)\n"
            "WriteCrLf(1)\n"
            "LoadInstance\n"
            "WriteCrLf(1)\n"
            "WriteString(1,\"<<< Wire List >>>\")\n"
            "WriteCrLf(1)\n"
            "WriteCrLf(1)\n"
            "WriteString(1,\"  NODE  REFERENCE    PIN #   PIN NAME  \")\n"
            "WriteString(1,\"         PIN TYPE       PART VALUE\")\n"
            "WriteCrLf(1)\n"
            "WriteCrLf(1)\n");
}

// The branches for the kinds differ only in the calls between reading the kind and ending the
// line, so a case lists just those.
TEST_F(LibraryCallsTest, BeginNetNamesTheNetByItsKind) {
  struct Case {
    int32_t kind;
    std::string name_calls;
  };
  // 'L' resets the number width after the name; 'P' and 'S' do not, though their output looks the
  // same. An unknown kind writes no name but still ends the line. 'L' + 256 would become 'L' if
  // the code were narrowed to eight bits, so it checks that the full value is compared.
  const std::vector<Case> cases = {
      {'L', "WriteSymbol(1,0)\nSetNumberWidth(5)\n"},
      {'P', "WriteSymbol(1,0)\n"},
      {'S', "WriteSymbol(1,0)\n"},
      {'N', "WriteString(1,\"X\")\nWriteSymbol(1,10)\n"},
      {'U', "WriteString(1,\"X\")\nWriteSymbol(1,10)\n"},
      {'l', ""},
      {'X', ""},
      {0, ""},
      {'L' + 256, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    library = RecordingLibrary{};
    // Index 2 is the net name's kind, which BeginNet asks for after writing the bracketed node
    // number.
    library.codes[2] = c.kind;
    corvane::BeginNet();
    EXPECT_EQ(library.trace,
              "WriteString(1,\"[\")\nWriteSymbol(1,10)\nWriteString(1,\"] \")\n"
              "GetStandardSymbol(2)\n" + c.name_calls + "WriteCrLf(1)\n");
  }
}

// The number and the name are checked apart because the option changes the calls for the number
// alone.
TEST_F(LibraryCallsTest, NetPinTestsDigitsOnlyWithTheOptionAndWarnsNumberBeforeName) {
  struct Case {
    const char* why;
    bool omit;
    std::string pin_number;
    std::string pin_name;
    std::string number_calls;  // between CopySymbol(4) and CopySymbol(5)
    std::string name_calls;    // between CopySymbol(5) and GetStandardSymbol(9)
  };
  // Sixteen characters, one more than the pin name's column.
  const std::string name16 = "NAME567890123456";
  // In the second case the number has nine characters for seven columns, so the lack of a warning
  // proves that an omitted number is not measured. Its eight spaces stand for the seven columns
  // and the separator, which keeps the pin name in place. In the third, 12345678 is cut to
  // 1234567.
  const std::vector<Case> cases = {
      {"option clear: no digits test", false, "A1", "N",
       "PadSpaces(7)\nSymbolLength(4)\nWriteString(1,\"A1     \")\nWriteString(1,\" \")\n",
       "PadSpaces(15)\nSymbolLength(5)\nWriteString(1,\"N" + Spaces(14) +
           "\")\nWriteString(1,\" \")\n"},
      {"grid-array number omitted: neither fitted nor measured", true, "A12345678", "N",
       "SymbolInCharSet\nWriteString(1,\"        \")\n",
       "PadSpaces(15)\nSymbolLength(5)\nWriteString(1,\"N" + Spaces(14) +
           "\")\nWriteString(1,\" \")\n"},
      {"digits kept and both warned, number first", true, "12345678", name16,
       "SymbolInCharSet\nPadSpaces(7)\nSymbolLength(4)\n"
       "WriteString(0,\"WARNING: Name is too long '\")\nWriteSymbol(0,4)\n"
       "WriteString(0,\"', truncated to \")\nWriteString(0,\"1234567\")\nWriteCrLf(0)\n"
       "ReportSeverity(99,\"W\")\n"
       "WriteString(1,\"1234567\")\nWriteString(1,\" \")\n",
       "PadSpaces(15)\nSymbolLength(5)\n"
       "WriteString(0,\"WARNING: Name is too long '\")\nWriteSymbol(0,5)\n"
       "WriteString(0,\"', truncated to \")\nWriteString(0,\"" + name16.substr(0, 15) +
           "\")\nWriteCrLf(0)\n"
           "ReportSeverity(99,\"W\")\n"
           "WriteString(1,\"" + name16.substr(0, 15) + "\")\nWriteString(1,\" \")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    library = RecordingLibrary{};
    // The reference fits here and no SymbolLength(3) is expected: NetPin fits it without
    // measuring. Symbol 7 can stay unset, as its write records just the index.
    library.symbols = {{3, "U1"}, {4, c.pin_number}, {5, c.pin_name}};
    library.codes[9] = 3;
    library.char_set = "0123456789";  // as BeginNetlist leaves it
    // With the option clear, SymbolInCharSet must not be called at all; the trace would show it
    // even though the output would not change.
    OmitGridArrayPinNumbers = c.omit;
    corvane::NetPin();
    EXPECT_EQ(library.trace,
              "WriteString(1,\"        \")\n"
              "CopySymbol(3)\nPadSpaces(9)\nWriteString(1,\"U1       \")\n"
              "WriteString(1,\"       \")\n"
              "CopySymbol(4)\n" + c.number_calls +
              "CopySymbol(5)\n" + c.name_calls +
              "GetStandardSymbol(9)\nWriteMap(1,3)\nWriteSymbol(1,7)\nWriteCrLf(1)\n");
  }
}

// The hooks share one function type, so two swapped entries would still compile.
TEST_F(LibraryCallsTest, TheHooksAreBoundInRunOrder) {
  // These two are called through the table, which checks their binding and their calls at once.
  // The other four have their calls tested above, so comparing addresses is enough for them.
  kFormatHooks.EndNet();
  kFormatHooks.EndNetlist();
  EXPECT_EQ(library.trace, "WriteCrLf(1)\nWriteString(0,\"Done\")\nWriteCrLf(0)\n");
  EXPECT_EQ(kFormatHooks.BeginNetlist, &corvane::BeginNetlist);
  EXPECT_EQ(kFormatHooks.AfterHeader, &corvane::AfterHeader);
  EXPECT_EQ(kFormatHooks.BeginNet, &corvane::BeginNet);
  EXPECT_EQ(kFormatHooks.NetPin, &corvane::NetPin);
}

}  // namespace
