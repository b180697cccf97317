#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The operations of the netlist access library. The library is loaded by name at the first
/// call of any of them and each operation is bound by name at its own first call; a missing
/// library or operation ends the program with exit status 2. Buffers are symbol buffers
/// (kSymbolBufferSize bytes).
namespace quorbel {

inline constexpr int kSymbolBufferSize = 256;  // 255 characters and the NUL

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

/// A symbol buffer: 255 characters and the NUL, all NUL when made.
struct SymbolBuffer {
  char text[quorbel::kSymbolBufferSize] = {};
  operator char*() { return text; }
  operator const char*() const { return text; }
};

/// The six format hooks of a format module, in the order RunNetlister calls them.
struct FormatHooks {
  void (*BeginNetlist)();
  void (*AfterHeader)();
  void (*BeginNet)();
  void (*NetPin)();
  void (*EndNet)();
  void (*EndNetlist)();
};

/// Opens the shared library `file_name` from where the programs keep their libraries: beside
/// the running program, else in its ../lib. Null when it cannot, with the loader's reasons
/// appended to `reasons`.
void* OpenProgramLibrary(const char* file_name, std::string& reasons);

/// The running program's absolute path; empty when the system does not say.
std::string ProgramPath();

/// The hooks of the program's format module, defined by each program.
extern const FormatHooks kFormatHooks;

/// What the run needs of the dialog: the handle of its window and the closing box.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  /// The dialog window's handle, taken after the dialog was closed.
  virtual int32_t WindowHandle() = 0;
  /// A modal box with the program's title, `text` and an OK button.
  virtual void ShowMessage(const char* text) = 0;
};

/// The dialog that RunNetlister reports to; set by Form1 before the run.
void SetDialogHost(DialogHost* host);

/// Keeps the program's arguments (all after its own name) for the command-line text.
void SetCommandLine(int argc, char** argv);
/// Keeps `arguments` for the command-line text: what the library is to read.
void SetCommandLine(std::vector<std::string> arguments);
/// The arguments joined into one text, each quoted where it needs it.
std::string CommandLineText();

/// The run options of the wire list; clear at program start, set by the dialog before the run.
extern bool SortNetsByName;
extern bool OmitGridArrayPinNumbers;

/// The severity status: "", "W" or "E". Only ReportSeverity changes it, and only upwards.
const std::string& SeverityStatus();
/// Raises the severity status to `level` ("W" or "E") when `code` is 99.
void ReportSeverity(int16_t code, const char* level);

/// This run's session log as the library kept it, one line after another; empty before the
/// run and when the log had nothing.
std::string SessionLogText();

/// Opens the session, walks every net and pin through the format hooks, closes the session,
/// hands the output to the host and shows the closing box.
void RunNetlister(const char* output_name, const char* second_name);

/// The exit status for the run's severity status: 1 for "E", else 0.
int ExitStatus();
