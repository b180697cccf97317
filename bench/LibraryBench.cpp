// The library's operations on the per-row paths of both formats, through the in-process session
// over a generated design: symbol copies, fitting, the character-set test, the netlist stream's
// writes and the natural-order sort of the nets.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "BenchDesigns.h"
#include "Session.h"

namespace {

using quorbel::Session;

// Symbol buffers hold 255 characters and the NUL.
using Buffer = char[256];

// A session opened on the generated design of `pins` pins, writing to a scratch output, with its
// log sent nowhere. It closes (and so writes the output in place) when it goes.
class OpenSession {
 public:
  OpenSession(uint64_t pins, const char* format)
      : null_fd_(::open("/dev/null", O_WRONLY)), session_(null_fd_) {
    const std::string design = bench::DesignPath(pins, format);
    output_ = bench::ScratchPath("library-bench.out");
    ok_ = !design.empty() && null_fd_ >= 0 &&
          session_.InitNetDLL(("\"" + design + "\"").c_str(), output_.c_str()) == 0;
  }
  ~OpenSession() {
    if (ok_) session_.NetDLLCleanup();
    std::remove(output_.c_str());
    if (null_fd_ >= 0) ::close(null_fd_);
  }
  OpenSession(const OpenSession&) = delete;
  OpenSession& operator=(const OpenSession&) = delete;

  bool ok() const { return ok_; }
  Session& operator*() { return session_; }
  Session* operator->() { return &session_; }

  /// Makes the next pin of the net walk current, going round the design without end.
  void NextPin() {
    if (session_.NextNetPin() != 0) return;
    do {
      if (++net_ >= session_.GetNetCount()) net_ = 0;
      session_.MakeNetCurrent(net_);
    } while (session_.FirstNetPin() == 0);
  }
  void StartWalk() {
    net_ = -1;
    if (session_.NextNetPin() == 0) NextPin();
  }

 private:
  int null_fd_;
  Session session_;
  std::string output_;
  bool ok_ = false;
  int32_t net_ = -1;
};

constexpr uint64_t kPins = 100000;

// The net walk alone, the part of every symbol benchmark below that is not the copy.
void WalkPins(benchmark::State& state) {
  OpenSession session(kPins, "sexpr");
  if (!session.ok()) return state.SkipWithError("cannot open the session");
  session.StartWalk();
  for (auto _ : state) session.NextPin();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WalkPins);

// CopySymbol of one index (0 net name, 3 reference, 4 pin number, 5 pin name, 7 value, 10 node
// number) on each pin in turn.
void CopySymbol(benchmark::State& state) {
  OpenSession session(kPins, "sexpr");
  if (!session.ok()) return state.SkipWithError("cannot open the session");
  const int32_t index = static_cast<int32_t>(state.range(0));
  Buffer buffer;
  session.StartWalk();
  for (auto _ : state) {
    benchmark::DoNotOptimize(session->CopySymbol(index, buffer));
    benchmark::ClobberMemory();
    session.NextPin();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CopySymbol)->Arg(0)->Arg(3)->Arg(4)->Arg(5)->Arg(7)->Arg(10);

// Fitting a typical reference to the component list's 10 columns, and a long value to 30.
void PadSpaces(benchmark::State& state) {
  const char* text = state.range(0) == 10 ? "R1234" : "74LVC1G125_Single_Bus_Buffer_Gate";
  const size_t length = std::strlen(text);
  const int32_t width = static_cast<int32_t>(state.range(0));
  Buffer buffer;
  for (auto _ : state) {
    std::memcpy(buffer, text, length + 1);
    benchmark::DoNotOptimize(Session::PadSpaces(buffer, width));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PadSpaces)->Arg(10)->Arg(30);

// The test of a net name against the Dravel format's character set.
void SymbolInCharSet(benchmark::State& state) {
  OpenSession session(kPins, "sexpr");
  if (!session.ok()) return state.SkipWithError("cannot open the session");
  session->SetCharSet(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_+-/.[]");
  const Buffer name = "/sheet12/SPI_MOSI1234";
  for (auto _ : state) benchmark::DoNotOptimize(session->SymbolInCharSet(name));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SymbolInCharSet);

// A fitted column of 30 characters on the netlist stream.
void WriteString(benchmark::State& state) {
  OpenSession session(kPins, "sexpr");
  if (!session.ok()) return state.SkipWithError("cannot open the session");
  const char* text = "10k 1% 0.1W                   ";
  for (auto _ : state) benchmark::DoNotOptimize(session->WriteString(1, text));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::strlen(text)));
}
BENCHMARK(WriteString);

// WriteSymbol of the reference and the net name, each on each pin in turn.
void WriteSymbol(benchmark::State& state) {
  OpenSession session(kPins, "sexpr");
  if (!session.ok()) return state.SkipWithError("cannot open the session");
  const int32_t index = static_cast<int32_t>(state.range(0));
  session.StartWalk();
  for (auto _ : state) {
    benchmark::DoNotOptimize(session->WriteSymbol(1, index));
    session.NextPin();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WriteSymbol)->Arg(0)->Arg(3)->Arg(10);

void WriteCrLf(benchmark::State& state) {
  OpenSession session(kPins, "sexpr");
  if (!session.ok()) return state.SkipWithError("cannot open the session");
  for (auto _ : state) benchmark::DoNotOptimize(session->WriteCrLf(1));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 2);
}
BENCHMARK(WriteCrLf);

// SortNets of a fresh session each time (a second sort would find them sorted); opening the
// session is not timed. Items are nets.
void SortNets(benchmark::State& state) {
  const uint64_t pins = static_cast<uint64_t>(state.range(0));
  int64_t nets = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<OpenSession>(pins, "sexpr");
    if (!session->ok()) return state.SkipWithError("cannot open the session");
    nets = (*session)->GetNetCount();
    state.ResumeTiming();
    benchmark::DoNotOptimize((*session)->SortNets());
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * nets);
}
BENCHMARK(SortNets)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
