// Any bytes through the S-expression reader into a design builder. A clean read must finish
// into a design whose ids and texts the session can trust; a failed one must say where. Then
// the same bytes once more, cut into pieces read on threads, in pieces small enough that nearly
// every line that looks like an entry is a cut: that reading may give up, leaving the builder
// untouched, but where it reads, the whole reading must have read the same design.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DesignBuilder.h"
#include "DesignText.h"
#include "ParallelSexprReader.h"
#include "SexprReader.h"
#include "ThreadPool.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

std::string Finished(quorbel::DesignBuilder& builder) {
  std::vector<std::string> warnings;
  const quorbel::Design design = builder.Finish(warnings);
  fuzzing::CheckDesign(design);
  return fuzzing::DesignText(design, warnings);
}

// The split reading of `data` from a file in memory, one for the whole process; false where it
// gave up.
bool ReadInPieces(const uint8_t* data, size_t size, std::string& design) {
  static const int fd = ::memfd_create("fuzz.net", MFD_CLOEXEC);
  if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
    Fail("cannot write the netlist to a memory file", "");
  }
  quorbel::DesignBuilder builder;
  // Threads kept for the whole campaign: one started for every input costs more than its
  // reading, and the sanitizer keeps memory for every thread ever started.
  static quorbel::ThreadPool pool;
  const bool read = quorbel::ReadSexprInParallel(fd, size, builder, {1 + size % 53, 2, &pool});
  design = Finished(builder);
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  quorbel::DesignBuilder builder;
  const quorbel::ReadError error = quorbel::ReadSexprNetlist(text, "fuzz.net", builder);
  std::string whole;
  if (!error.ok()) {
    // A located error points inside the text: a line that exists, a column from 1.
    if (error.line < 0 || error.column < 0 || (error.line > 0 && error.column == 0)) {
      Fail("bad error place:", error.Message());
    }
  } else {
    whole = Finished(builder);
  }

  std::string pieces;
  if (ReadInPieces(data, size, pieces)) {
    if (!error.ok()) {
      Fail("the reading in pieces read what the whole reading refused:", error.Message());
    }
    if (pieces != whole) Fail("the reading in pieces read another design:", pieces);
  } else {
    quorbel::DesignBuilder untouched;
    if (pieces != Finished(untouched)) {
      Fail("a reading in pieces that gave up left a design:", pieces);
    }
  }
  return 0;
}
