// Throughput of the two KiCad netlist readers on generated designs, beside a bare expat parse of
// the same XML (no handlers at all), which is the most the XML reader could ever reach.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BenchDesigns.h"
#include "DesignBuilder.h"
#include "DesignReader.h"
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

void SexprReader(benchmark::State& state) {
  const std::string& original = Loaded(static_cast<uint64_t>(state.range(0)), "sexpr");
  if (original.empty()) return state.SkipWithError("no design");
  std::string text;
  std::optional<quorbel::DesignBuilder> builder;
  for (auto _ : state) {
    // The reader unescapes in place, so each pass reads a fresh copy. Neither the copy nor the
    // builder's making and freeing is timed: this is the reader's own speed.
    state.PauseTiming();
    text = original;
    builder.reset();
    builder.emplace();
    state.ResumeTiming();
    const quorbel::ReadError error = quorbel::ReadSexprNetlist(text, "bench.net", *builder);
    if (!error.ok()) return state.SkipWithError(error.Message().c_str());
    benchmark::DoNotOptimize(*builder);
  }
  builder.reset();  // the loop's timing has ended
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * original.size()));
}

void XmlReader(benchmark::State& state) {
  const std::string& text = Loaded(static_cast<uint64_t>(state.range(0)), "xml");
  if (text.empty()) return state.SkipWithError("no design");
  std::optional<quorbel::DesignBuilder> builder;
  for (auto _ : state) {
    state.PauseTiming();
    builder.reset();
    builder.emplace();
    state.ResumeTiming();
    quorbel::XmlReader reader("bench.xml", *builder);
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
// builder's resolution into the design.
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

// Pins of the designs read: 100 thousand (about 20 MB) and 1 million (about 200 MB).
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(SexprReader)->Apply(Sizes);
BENCHMARK(XmlReader)->Apply(Sizes);
BENCHMARK(BareExpat)->Apply(Sizes);
BENCHMARK(SexprReadAndFinish)->Apply(Sizes);
BENCHMARK(XmlReadAndFinish)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
