// Any bytes through the XML reader into a design builder, twice: once in one block and once in
// small blocks. The block size must not change what is read, nor whether the document is
// refused. (Where expat places a malformed token can move with a block end, so the error's
// place is not compared.) Then through the fast path, whole and in small blocks: it may
// decline, whatever the blocks, but what it reads expat must read to the same design; and so
// for a run of entries of a list, as the split reading hands it over. Then once more cut into
// pieces read on threads: that reading may give up, but where it does not, it must read what
// the whole reading read.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "DesignBuilder.h"
#include "DesignText.h"
#include "FastXmlReader.h"
#include "ParallelXmlReader.h"
#include "ThreadPool.h"
#include "XmlReader.h"

namespace {

struct Outcome {
  std::string error;   // why the read failed; empty when it succeeded
  std::string design;  // the finished design as text
};

Outcome Read(std::string_view document, size_t block_size) {
  quorbel::DesignBuilder builder;
  quorbel::XmlReader reader("fuzz.xml", builder);
  bool ok = true;
  size_t at = 0;
  while (ok && document.size() - at > block_size) {
    ok = reader.Parse(document.substr(at, block_size), false);
    at += block_size;
  }
  if (ok) ok = reader.Parse(document.substr(at), true);
  Outcome outcome;
  if (!ok) {
    outcome.error = reader.error().what;
    if (outcome.error.empty()) {
      std::fprintf(stderr, "a failed read without a reason\n");
      std::abort();
    }
    return outcome;
  }
  std::vector<std::string> warnings;
  const quorbel::Design design = builder.Finish(warnings);
  fuzzing::CheckDesign(design);
  outcome.design = fuzzing::DesignText(design, warnings);
  return outcome;
}

// Gives `document` to `reader` in blocks of `block_size`, then its end; false where it refused.
template <typename Reader>
bool Feed(Reader& reader, std::string_view document, size_t block_size) {
  size_t at = 0;
  while (document.size() - at > block_size) {
    if (!reader.Parse(document.substr(at, block_size), false)) return false;
    if (reader.list_end() >= 0) return reader.Parse({}, true);
    at += block_size;
  }
  return reader.Parse(document.substr(at), true);
}

Outcome Finished(quorbel::DesignBuilder& builder) {
  std::vector<std::string> warnings;
  const quorbel::Design design = builder.Finish(warnings);
  fuzzing::CheckDesign(design);
  Outcome outcome;
  outcome.design = fuzzing::DesignText(design, warnings);
  return outcome;
}

Outcome ReadFast(std::string_view document, size_t block_size) {
  quorbel::DesignBuilder builder;
  quorbel::FastXmlReader reader(builder);
  if (!Feed(reader, document, block_size)) {
    Outcome outcome;
    outcome.error = "declined";
    return outcome;
  }
  return Finished(builder);
}

// A run of `list`'s entries read by `Reader`: the design and where the list ended.
template <typename Reader>
Outcome ReadRun(Reader& reader, quorbel::DesignBuilder& builder, std::string_view run,
                size_t block_size) {
  if (!Feed(reader, run, block_size)) {
    Outcome outcome;
    outcome.error = "refused";
    return outcome;
  }
  Outcome outcome = Finished(builder);
  outcome.design += "list end " + std::to_string(reader.list_end()) + "\n";
  return outcome;
}

void Abort(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

Outcome ReadInPieces(std::string_view document, size_t piece_bytes) {
  static const int fd = ::memfd_create("fuzz.xml", MFD_CLOEXEC);
  Outcome outcome;
  if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, document.data(), document.size(), 0) != static_cast<ssize_t>(document.size())) {
    std::fprintf(stderr, "cannot write the document to a memory file\n");
    std::abort();
  }
  // Threads kept for the whole campaign: one started for every input costs more than its
  // reading, and the sanitizer keeps memory for every thread ever started.
  static quorbel::ThreadPool pool;
  quorbel::DesignBuilder builder;
  if (!quorbel::ReadXmlInParallel(fd, document.size(), "fuzz.xml", builder,
                                  {piece_bytes, 2, &pool})) {
    outcome.error = "gave up";
    return outcome;
  }
  std::vector<std::string> warnings;
  const quorbel::Design design = builder.Finish(warnings);
  outcome.design = fuzzing::DesignText(design, warnings);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const Outcome whole = Read(document, size + 1);
  // Block sizes that vary with the input, so that block ends fall inside names, references
  // and multi-byte characters.
  const Outcome blocks = Read(document, 1 + size % 13);
  if (whole.error.empty() != blocks.error.empty() || whole.design != blocks.design) {
    std::fprintf(stderr, "block size changed the read:\n[%s]\n[%s]\n", whole.error.c_str(),
                 blocks.error.c_str());
    std::abort();
  }

  const Outcome fast = ReadFast(document, size + 1);
  const Outcome fast_blocks = ReadFast(document, 1 + size % 7);
  if (fast.error.empty() != fast_blocks.error.empty() || fast.design != fast_blocks.design) {
    Abort("block size changed what the fast path read");
  }
  if (fast.error.empty() && (!whole.error.empty() || fast.design != whole.design)) {
    std::fprintf(stderr, "expat: [%s]\n", whole.error.c_str());
    Abort("the fast path read what expat did not read alike");
  }

  // The same bytes as a run of one of the lists, the list picked by the input.
  const auto list = static_cast<quorbel::XmlList>(size % 3);
  quorbel::DesignBuilder fast_builder, expat_builder;
  quorbel::FastXmlReader fast_run_reader(fast_builder, list);
  quorbel::XmlReader expat_run_reader("fuzz.xml", expat_builder, list);
  const Outcome fast_run = ReadRun(fast_run_reader, fast_builder, document, 1 + size % 11);
  if (fast_run.error.empty()) {
    const Outcome expat_run = ReadRun(expat_run_reader, expat_builder, document, size + 1);
    if (!expat_run.error.empty() || fast_run.design != expat_run.design) {
      std::fprintf(stderr, "[%s]\n[%s]\n", fast_run.design.c_str(), expat_run.design.c_str());
      Abort("the fast path read a run of entries that expat did not read alike");
    }
  }

  if (quorbel::CanReadXmlInParallel(document)) {
    const Outcome pieces = ReadInPieces(document, 1 + size % 61);
    if (pieces.error.empty() && (!whole.error.empty() || pieces.design != whole.design)) {
      std::fprintf(stderr, "the reading in pieces read what the whole reading did not:\n[%s]\n",
                   whole.error.c_str());
      std::abort();
    }
  }
  return 0;
}
