// The targets write each input's design and output to files of these names and remove them
// before the next input, so nothing is left behind when libFuzzer ends the process.
#include "ScratchFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

std::string ScratchFile(const char* role) {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/netlisters-fuzz-" + role + "-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    std::perror("mkstemp");
    std::abort();
  }
  close(fd);
  unlink(pattern.c_str());
  return pattern;
}

int NullDevice() {
  static const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  return fd;
}

}  // namespace fuzzing
