// Writes each of its arguments on a line of its own, in UTF-8, as the programs will write the
// names they are given: the command line read wide, never through the narrow code page.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.resize(static_cast<size_t>(size) - 1);
  return utf8;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // A console shows the bytes as UTF-8 too; a pipe or a file takes them as they are.
  SetConsoleOutputCP(CP_UTF8);
  for (int i = 1; i < argc; ++i) {
    const std::string line = Utf8(argv[i]) + "\n";
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
