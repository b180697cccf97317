#include "Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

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

void PrepareStandardStreams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace platform
