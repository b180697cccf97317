#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <windows.h>

#include "TestSystem.h"
#include "Win32Text.h"

namespace test_system {

bool MakePipe(int ends[2]) { return ::_pipe(ends, 1 << 16, _O_BINARY | _O_NOINHERIT) == 0; }

std::string NameOfDescriptor(int) { return ""; }

int64_t WriteSome(int fd, const char* data, size_t count) {
  return ::_write(fd, data, static_cast<unsigned>(count));
}

void CloseDescriptor(int fd) { ::_close(fd); }

int OpenToWrite(const std::string& path) {
  return ::_wopen(platform::win32::Wide(path).c_str(),
                  _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

// The C runtime's descriptor 0 and the system's standard input handle are kept apart on
// Windows, and the library asks the system: both are set.
StandardInputAs::StandardInputAs(int fd)
    : saved_(::_dup(0)),
      saved_handle_(reinterpret_cast<intptr_t>(::GetStdHandle(STD_INPUT_HANDLE))) {
  if (fd >= 0) {
    ::_dup2(fd, 0);
    ::SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(0)));
  } else {
    ::_close(0);
    ::SetStdHandle(STD_INPUT_HANDLE, nullptr);
  }
}

StandardInputAs::~StandardInputAs() {
  // The handle standard input had went with descriptor 0: it is its copy that comes back.
  if (saved_ >= 0) {
    ::_dup2(saved_, 0);
    ::_close(saved_);
    ::SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(0)));
  } else {
    ::_close(0);
    ::SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(saved_handle_));
  }
}

bool SystemIsWindows() { return true; }

bool EndedByAbort(int status) { return status == 3; }

void SetVariable(const std::string& name, const std::string& value) {
  ::_wputenv_s(platform::win32::Wide(name).c_str(), platform::win32::Wide(value).c_str());
}

void UnsetVariable(const std::string& name) {
  // An empty value removes the variable on Windows.
  ::_wputenv_s(platform::win32::Wide(name).c_str(), L"");
}

}  // namespace test_system
