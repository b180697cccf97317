#include "ProgramArguments.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

#include "Win32Text.h"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) {
    // Out of memory before the program has begun: the narrow arguments are the best there is.
    for (int i = 1; i < argc; ++i) {
      if (argv[i] != nullptr) arguments.emplace_back(argv[i]);
    }
    return arguments;
  }
  for (int i = 1; i < count; ++i) {
    arguments.push_back(win32::Narrow(wide[i], static_cast<int>(std::wcslen(wide[i]))));
  }
  ::LocalFree(wide);
  return arguments;
}

}  // namespace platform
