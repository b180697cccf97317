#include "Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "Win32Text.h"

namespace platform {
namespace {

DWORD HandleName(StandardStream stream) {
  return stream == StandardStream::kInput    ? STD_INPUT_HANDLE
         : stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE
                                             : STD_ERROR_HANDLE;
}

}  // namespace

bool IsTerminal(StandardStream stream) {
  // NUL is a character device too; only a console has a console mode.
  HANDLE handle = ::GetStdHandle(HandleName(stream));
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode) != 0;
}

// All three in binary: a netlist read from standard input keeps its line ends, and the text for
// a person on standard output and error (help, prompts, messages) ends its lines in LF alone,
// as the session log's do, for the reasons told at WriteAllAsItIs, where the C runtime's text
// mode would make them CR LF.
void PrepareStandardStreams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
}

bool ReadLine(std::string& line) {
  line.clear();
  bool read_any = false;
  if (!IsTerminal(StandardStream::kInput)) {
    for (int c = 0; (c = std::getchar()) != EOF;) {
      read_any = true;
      if (c == '\n') break;
      line += static_cast<char>(c);
    }
    return read_any;
  }
  // The console gives the line as typed, CR LF at its end, once Enter is pressed.
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  std::wstring typed;
  for (;;) {
    wchar_t c = 0;
    DWORD got = 0;
    if (!::ReadConsoleW(input, &c, 1, &got, nullptr) || got == 0) break;
    read_any = true;
    if (c == L'\n') break;
    if (c != L'\r') typed += c;
  }
  if (typed == L"\x1a") return false;
  line = win32::Narrow(typed.data(), static_cast<int>(typed.size()));
  return read_any;
}

}  // namespace platform
