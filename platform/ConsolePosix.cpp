/*
 * Asks the kernel about descriptors 0 to 2, but reads lines through stdio's buffered stdin.
 */
#include "Console.h"

#include <unistd.h>

#include <cstdio>

namespace platform {

bool IsTerminal(StandardStream stream) {
  const int fd = stream == StandardStream::kInput    ? STDIN_FILENO
                 : stream == StandardStream::kOutput ? STDOUT_FILENO
                                                     : STDERR_FILENO;
  // A closed descriptor gives 0 as well, so a missing stream is no terminal.
  return ::isatty(fd) == 1;
}

void PrepareStandardStreams() {}

bool ReadLine(std::string& line) {
  line.clear();
  bool read_any = false;
  for (int c = 0; (c = std::getchar()) != EOF;) {
    // Set before the line-end test, so "\n" alone gives an empty line and true.
    read_any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  return read_any;
}

}  // namespace platform
