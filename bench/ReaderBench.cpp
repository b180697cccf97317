// Throughput of the two KiCad netlist readers on generated designs, beside a bare expat parse of
// the same XML (no handlers at all), which is the most the XML reader could ever reach: each
// reader with the design builder behind it, each alone (what it finds dropped), and the whole
// load as the library does it, on as many threads as it takes.

#include <benchmark/benchmark.h>
#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BenchDesigns.h"
#include "DesignBuilder.h"
#include "DesignReader.h"
#include "FastXmlReader.h"
#include "ParallelSexprReader.h"
#include "ReadAhead.h"
#include "SexprFileText.h"
#include "SexprReader.h"
#include "XmlReader.h"

namespace {

// The XML reader is handed blocks of this size, as the library reads a file.
constexpr size_t kBlock = 64 * 1024;

const std::string& Loaded(uint64_t pins, const char* format) {
  static std::map<std::pair<uint64_t, std::string>, std::string> texts;
  std::string& text = texts[{pins, format}];
  if (text.empty()) text = bench::ReadWholeFile(bench::DesignPath(pins, format));
  return text;
}

// Takes every call of a reader and keeps nothing, for the reader's speed alone.
class Discard final : public quorbel::DesignSink {
 public:
  void AddSheet(const quorbel::SheetRecord&) override {}
  void AddComponent(const quorbel::ComponentRecord&) override {}
  void BeginLibPart(std::string_view, std::string_view) override {}
  void AddLibPartAlias(std::string_view) override {}
  void AddLibPin(std::string_view, std::string_view, std::string_view) override {}
  void BeginNet(int64_t, std::string_view) override {}
  void AddNode(const quorbel::NodeRecord&) override {}
  void AddNodes(const quorbel::NodeRecord*, size_t) override {}
};

// The reader into a fresh builder, or into nothing with `alone`. Neither the builder's making
// and freeing nor the copy of the text that in-place unescaping needs is timed.
void Sexpr(benchmark::State& state, bool alone) {
  const std::string& original = Loaded(static_cast<uint64_t>(state.range(0)), "sexpr");
  if (original.empty()) return state.SkipWithError("no design");
  std::string text;
  std::optional<quorbel::DesignBuilder> builder;
  Discard discard;
  for (auto _ : state) {
    state.PauseTiming();
    text = original;
    builder.reset();
    builder.emplace();
    state.ResumeTiming();
    quorbel::DesignSink& sink = alone ? static_cast<quorbel::DesignSink&>(discard) : *builder;
    const quorbel::ReadError error = quorbel::ReadSexprNetlist(text, "bench.net", sink);
    if (!error.ok()) return state.SkipWithError(error.Message().c_str());
    benchmark::DoNotOptimize(*builder);
  }
  builder.reset();  // the loop's timing has ended
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * original.size()));
}

void Xml(benchmark::State& state, bool alone) {
  const std::string& text = Loaded(static_cast<uint64_t>(state.range(0)), "xml");
  if (text.empty()) return state.SkipWithError("no design");
  std::optional<quorbel::DesignBuilder> builder;
  Discard discard;
  for (auto _ : state) {
    state.PauseTiming();
    builder.reset();
    builder.emplace();
    state.ResumeTiming();
    quorbel::DesignSink& sink = alone ? static_cast<quorbel::DesignSink&>(discard) : *builder;
    quorbel::XmlReader reader("bench.xml", sink);
    const std::string_view all(text);
    for (size_t at = 0; at < all.size(); at += kBlock) {
      if (!reader.Parse(all.substr(at, kBlock), at + kBlock >= all.size())) {
        return state.SkipWithError(reader.error().Message().c_str());
      }
    }
    benchmark::DoNotOptimize(*builder);
  }
  builder.reset();  // the loop's timing has ended
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The fast path over the same blocks, read straight into its buffer as a file is.
void FastXml(benchmark::State& state, bool alone) {
  const std::string& text = Loaded(static_cast<uint64_t>(state.range(0)), "xml");
  if (text.empty()) return state.SkipWithError("no design");
  std::optional<quorbel::DesignBuilder> builder;
  Discard discard;
  for (auto _ : state) {
    state.PauseTiming();
    builder.reset();
    builder.emplace();
    state.ResumeTiming();
    quorbel::DesignSink& sink = alone ? static_cast<quorbel::DesignSink&>(discard) : *builder;
    quorbel::FastXmlReader reader(sink);
    const std::string_view all(text);
    for (size_t at = 0; at < all.size(); at += kBlock) {
      const std::string_view block = all.substr(at, kBlock);
      std::memcpy(reader.Buffer(block.size()), block.data(), block.size());
      if (!reader.ParseBuffer(block.size(), at + kBlock >= all.size())) {
        return state.SkipWithError("the fast path declined the design");
      }
    }
    benchmark::DoNotOptimize(*builder);
  }
  builder.reset();  // the loop's timing has ended
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void SexprReader(benchmark::State& state) { Sexpr(state, false); }
void SexprReaderAlone(benchmark::State& state) { Sexpr(state, true); }
void XmlReader(benchmark::State& state) { Xml(state, false); }
void XmlReaderAlone(benchmark::State& state) { Xml(state, true); }
void FastXmlReader(benchmark::State& state) { FastXml(state, false); }
void FastXmlReaderAlone(benchmark::State& state) { FastXml(state, true); }

void BareExpat(benchmark::State& state) {
  const std::string& text = Loaded(static_cast<uint64_t>(state.range(0)), "xml");
  if (text.empty()) return state.SkipWithError("no design");
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    const std::string_view all(text);
    for (size_t at = 0; at < all.size(); at += kBlock) {
      const std::string_view block = all.substr(at, kBlock);
      if (XML_Parse(parser, block.data(), static_cast<int>(block.size()),
                    at + kBlock >= all.size()) != XML_STATUS_OK) {
        XML_ParserFree(parser);
        return state.SkipWithError("expat refused the design");
      }
    }
    XML_ParserFree(parser);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The whole load as InitNetDLL does it: the file read (from the page cache), the reader and the
// builder's resolution into the design, with the threads the library starts for a large file.
void ReadAndFinish(benchmark::State& state, const char* format) {
  const uint64_t pins = static_cast<uint64_t>(state.range(0));
  const std::string path = bench::DesignPath(pins, format);
  if (path.empty()) return state.SkipWithError("no design");
  const size_t bytes = Loaded(pins, format).size();
  std::vector<std::string> warnings;
  for (auto _ : state) {
    quorbel::DesignBuilder builder;
    const quorbel::ReadError error = quorbel::ReadDesign(path, builder);
    if (!error.ok()) return state.SkipWithError(error.Message().c_str());
    warnings.clear();
    quorbel::Design design = builder.Finish(warnings);
    benchmark::DoNotOptimize(design);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void SexprReadAndFinish(benchmark::State& state) { ReadAndFinish(state, "sexpr"); }
void XmlReadAndFinish(benchmark::State& state) { ReadAndFinish(state, "xml"); }

// The three ways the library may load an S-expression file, Finish included, each forced: on
// the caller's thread alone, parsed on a thread of its own beside the builder (read-ahead), and
// cut into pieces parsed on several threads. The library picks one by the file's size; these
// show where each should take over from the other, on all cores and under taskset.
enum class Way { kPlain, kReadAhead, kSplit };

void SexprLoad(benchmark::State& state, Way way) {
  const uint64_t pins = static_cast<uint64_t>(state.range(0));
  const std::string path = bench::DesignPath(pins, "sexpr");
  if (path.empty()) return state.SkipWithError("no design");
  const size_t bytes = Loaded(pins, "sexpr").size();
  std::vector<std::string> warnings;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return state.SkipWithError("cannot open the design");
    quorbel::DesignBuilder builder;
    bool ok = true;
    if (way == Way::kSplit) {
      ok = quorbel::ReadSexprInParallel(fd, bytes, builder);
    } else {
      builder.ExpectFileSize(bytes);
      quorbel::SexprFileText text(fd);
      auto read = [&text, &path](quorbel::DesignSink& sink) {
        return quorbel::ReadSexprNetlist(text, path, sink);
      };
      ok = (way == Way::kReadAhead ? quorbel::ReadAhead(read, builder) : read(builder)).ok();
    }
    ::close(fd);
    if (!ok) return state.SkipWithError("the design did not read");
    warnings.clear();
    quorbel::Design design = builder.Finish(warnings);
    benchmark::DoNotOptimize(design);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void SexprLoadPlain(benchmark::State& state) { SexprLoad(state, Way::kPlain); }
void SexprLoadReadAhead(benchmark::State& state) { SexprLoad(state, Way::kReadAhead); }
void SexprLoadSplit(benchmark::State& state) { SexprLoad(state, Way::kSplit); }

// From 400 KB to 200 MB, around the sizes where one way of loading takes over from another.
void LoadSizes(benchmark::internal::Benchmark* b) {
  for (int64_t pins : {2000, 5000, 10000, 20000, 50000, 100000, 200000, 1000000}) b->Arg(pins);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Pins of the designs read: 100 thousand (about 20 MB) and 1 million (about 200 MB).
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(SexprReader)->Apply(Sizes);
BENCHMARK(SexprReaderAlone)->Apply(Sizes);
BENCHMARK(XmlReader)->Apply(Sizes);
BENCHMARK(XmlReaderAlone)->Apply(Sizes);
BENCHMARK(FastXmlReader)->Apply(Sizes);
BENCHMARK(FastXmlReaderAlone)->Apply(Sizes);
BENCHMARK(BareExpat)->Apply(Sizes);
BENCHMARK(SexprReadAndFinish)->Apply(Sizes);
BENCHMARK(XmlReadAndFinish)->Apply(Sizes);
BENCHMARK(SexprLoadPlain)->Apply(LoadSizes);
BENCHMARK(SexprLoadReadAhead)->Apply(LoadSizes);
BENCHMARK(SexprLoadSplit)->Apply(LoadSizes);

}  // namespace

BENCHMARK_MAIN();
