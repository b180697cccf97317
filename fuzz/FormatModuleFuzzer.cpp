// Any bytes as a design file, read by the library's session and written by the format module
// linked into this executable (each module's fuzzer is built from this file), walked through
// the frame's own walk of nets and pins. Whatever the design holds, every line of the output
// must end in CR LF and hold no other control character.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Declarations.h"
#include "InProcessBinding.h"
#include "ScratchFile.h"
#include "Session.h"

namespace {

// The design goes through a real file, as the programs read it, and so does the output.
const std::string& DesignPath() {
  static const std::string path = fuzzing::ScratchFile("design");
  return path;
}
const std::string& OutputPath() {
  static const std::string path = fuzzing::ScratchFile("output");
  return path;
}

void CheckOutputLines() {
  FILE* output = std::fopen(OutputPath().c_str(), "rb");
  if (output == nullptr) {
    std::perror("reading the output");
    std::abort();
  }
  int previous = '\n';
  for (int c = std::fgetc(output); c != EOF; previous = c, c = std::fgetc(output)) {
    const bool line_end = (c == '\r') || (c == '\n' && previous == '\r');
    if ((c < 32 || c == 127) && !line_end) {
      std::fprintf(stderr, "control character %d in the output\n", c);
      std::abort();
    }
    if (previous == '\r' && c != '\n') {
      std::fprintf(stderr, "CR without LF in the output\n");
      std::abort();
    }
  }
  std::fclose(output);
  if (previous != '\n') {
    std::fprintf(stderr, "the output does not end with a line end\n");
    std::abort();
  }
}

void WriteDesign(const uint8_t* data, size_t size) {
  const int fd = open(DesignPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  size_t done = 0;
  while (fd >= 0 && done < size) {
    const ssize_t wrote = write(fd, data + done, size - done);
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  if (fd < 0 || done != size) {
    std::perror("writing the design");
    std::abort();
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteDesign(data, size);
  // The wire list options follow the input's length, so that mutations try all four.
  SortNetsByName = (size & 1) != 0;
  OmitGridArrayPinNumbers = (size & 2) != 0;

  quorbel::Session session(fuzzing::NullDevice());
  UseInProcessSession(&session);
  if (quorbel::InitNetDLL(DesignPath().c_str(), OutputPath().c_str(), nullptr, 0) == 0) {
    WalkNetlist(kFormatHooks);
    if (quorbel::NetDLLCleanup() != 0) {
      std::fprintf(stderr, "writing the output failed\n");
      std::abort();
    }
    CheckOutputLines();
  }
  UseInProcessSession(nullptr);
  unlink(DesignPath().c_str());
  unlink(OutputPath().c_str());
  return 0;
}
