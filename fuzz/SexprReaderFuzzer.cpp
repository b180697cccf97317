// Any bytes through the S-expression reader into a design builder. A clean read must finish
// into a design whose ids and texts the session can trust; a failed one must say where.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DesignBuilder.h"
#include "DesignText.h"
#include "SexprReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  quorbel::DesignBuilder builder;
  const quorbel::ReadError error = quorbel::ReadSexprNetlist(text, "fuzz.net", builder);
  if (!error.ok()) {
    // A located error points inside the text: a line that exists, a column from 1.
    if (error.line < 0 || error.column < 0 || (error.line > 0 && error.column == 0)) {
      std::fprintf(stderr, "bad error place: %s\n", error.Message().c_str());
      std::abort();
    }
    return 0;
  }
  std::vector<std::string> warnings;
  const quorbel::Design design = builder.Finish(warnings);
  fuzzing::CheckDesign(design);
  return 0;
}
