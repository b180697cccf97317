// Any bytes as a design file, read by the library's session and written by the format module
// linked into this executable (each module's fuzzer is built from this file), with the run's
// walk of nets and pins done here as the frame does it.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Declarations.h"
#include "InProcessQuorbel.h"
#include "Session.h"

namespace {

// The design goes through a real file, as the programs read it; a memory-backed folder keeps
// that cheap.
const std::string& DesignPath() {
  static const std::string path = [] {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/netlisters-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
      std::perror("mkstemp");
      std::abort();
    }
    close(fd);
    std::atexit([] { unlink(DesignPath().c_str()); });
    return pattern;
  }();
  return path;
}

int NullDevice() {
  static const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  return fd;
}

void WriteDesign(const uint8_t* data, size_t size) {
  const int fd = open(DesignPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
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

void Call(void (*hook)()) {
  if (hook != nullptr) hook();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteDesign(data, size);
  // The wire list options follow the input's length, so that mutations try all four.
  SortNetsByName = (size & 1) != 0;
  OmitGridArrayPinNumbers = (size & 2) != 0;

  quorbel::Session session(NullDevice());
  fuzzing::UseSession(&session);
  // The output is a device: the stream writes it in place and never renames.
  if (quorbel::InitNetDLL(DesignPath().c_str(), "/dev/null", nullptr, 0) == 0) {
    const int32_t net_count = quorbel::GetNetCount();
    Call(kFormatHooks.BeginNetlist);
    Call(kFormatHooks.AfterHeader);
    for (int32_t index = 0; index < net_count; ++index) {
      quorbel::MakeNetCurrent(index);
      Call(kFormatHooks.BeginNet);
      for (int32_t pin = quorbel::FirstNetPin(); pin != 0; pin = quorbel::NextNetPin()) {
        Call(kFormatHooks.NetPin);
      }
      Call(kFormatHooks.EndNet);
    }
    Call(kFormatHooks.EndNetlist);
    if (quorbel::NetDLLCleanup() != 0) {
      std::fprintf(stderr, "writing to /dev/null failed\n");
      std::abort();
    }
  }
  fuzzing::UseSession(nullptr);
  return 0;
}
