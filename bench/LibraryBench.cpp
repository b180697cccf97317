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

// A session opened on the generated design of `pins` pins, writing to a scratch output (or,
// with `to_null`, to /dev/null, for the rows that would otherwise time the disk), with its log
// sent nowhere. It closes (and so writes the output in place) when it goes.
class OpenSession {
 public:
  OpenSession(uint64_t pins, const char* format, bool to_null = false)
      : null_fd_(::open("/dev/null", O_WRONLY)), session_(null_fd_) {
    const std::string design = bench::DesignPath(pins, format);
    if (!to_null) scratch_ = bench::ScratchPath("library-bench.out");
    ok_ = !design.empty() && null_fd_ >= 0 &&
          session_.InitNetDLL(("\"" + design + "\"").c_str(),
                              to_null ? "/dev/null" : scratch_.c_str()) == 0;
  }
  ~OpenSession() {
    if (ok_) session_.NetDLLCleanup();
    if (!scratch_.empty()) std::remove(scratch_.c_str());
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
  std::string scratch_;  ///< the output, unless it is /dev/null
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

// SymbolLength of one index (4 pin number, 5 pin name, 7 value) on each pin in turn.
void SymbolLength(benchmark::State& state) {
  OpenSession session(kPins, "sexpr");
  if (!session.ok()) return state.SkipWithError("cannot open the session");
  const int32_t index = static_cast<int32_t>(state.range(0));
  session.StartWalk();
  for (auto _ : state) {
    benchmark::DoNotOptimize(session->SymbolLength(index));
    session.NextPin();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SymbolLength)->Arg(4)->Arg(5)->Arg(7);

// Fitting a typical reference to the component list's 10 columns, and a long value to 30.
void PadSpaces(benchmark::State& state) {
  const char* text = state.range(0) == 10 ? "R1234" : "74LVC1G125_Single_Bus_Buffer_Gate";
  const size_t length = std::strlen(text);
  const int32_t width = static_cast<int32_t>(state.range(0));
  Session session(-1);
  Buffer buffer;
  for (auto _ : state) {
    std::memcpy(buffer, text, length + 1);
    benchmark::DoNotOptimize(session.PadSpaces(buffer, width));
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

// The operations as a program reaches them: each through a pointer, which no compiler sees
// through, so that a row's calls meet the buffers as they do behind the C interface.
struct Calls {
  int32_t (*copy_symbol)(Session&, int32_t, char*);
  int32_t (*pad_spaces)(Session&, char*, int32_t);
  int32_t (*symbol_length)(Session&, int32_t);
  int32_t (*write_string)(Session&, int32_t, const char*);
  int32_t (*write_symbol)(Session&, int32_t, int32_t);
  int32_t (*write_map)(Session&, int32_t, int32_t);
  int32_t (*get_standard_symbol)(Session&, int32_t);
  int32_t (*write_cr_lf)(Session&, int32_t);
  int32_t (*set_char_set)(Session&, const char*);
  int32_t (*symbol_in_char_set)(Session&, const char*);
  int32_t (*get_symbol_char)(int32_t, const char*);
  int32_t (*set_next)(Session&, const char*);
};
volatile Calls calls = {
    [](Session& s, int32_t index, char* buffer) { return s.CopySymbol(index, buffer); },
    [](Session& s, char* buffer, int32_t width) { return s.PadSpaces(buffer, width); },
    [](Session& s, int32_t index) { return s.SymbolLength(index); },
    [](Session& s, int32_t stream, const char* text) { return s.WriteString(stream, text); },
    [](Session& s, int32_t stream, int32_t index) { return s.WriteSymbol(stream, index); },
    [](Session& s, int32_t stream, int32_t code) { return s.WriteMap(stream, code); },
    [](Session& s, int32_t index) { return s.GetStandardSymbol(index); },
    [](Session& s, int32_t stream) { return s.WriteCrLf(stream); },
    [](Session& s, const char* text) { return s.SetCharSet(text); },
    [](Session& s, const char* buffer) { return s.SymbolInCharSet(buffer); },
    [](int32_t position, const char* buffer) { return Session::GetSymbolChar(position, buffer); },
    [](Session& s, const char* what) { return s.SetNext(what); },
};

// A row of corvane's wire list for each pin in turn, with the calls its NetPin makes: the
// texts copied, fitted to their columns and written, with the program's own texts between.
// Written to /dev/null (0), or to a file (1) as the program writes it, with a writer thread
// where two cores are usable.
void WireListRow(benchmark::State& state) {
  OpenSession session(kPins, "sexpr", state.range(0) == 0);
  if (!session.ok()) return state.SkipWithError("cannot open the session");
  Session& s = *session;
  for (int32_t entry = 0; entry < 8; ++entry) s.SetPinMap(entry, "Passive        ");
  Buffer reference, pin_number, pin_name;
  session.StartWalk();
  for (auto _ : state) {
    calls.write_string(s, 1, "        ");
    calls.copy_symbol(s, QUORBEL_SYMBOL_REFERENCE, reference);
    calls.pad_spaces(s, reference, 9);
    calls.write_string(s, 1, reference);
    calls.write_string(s, 1, "       ");
    calls.copy_symbol(s, QUORBEL_SYMBOL_PIN_NUMBER, pin_number);
    calls.pad_spaces(s, pin_number, 7);
    calls.symbol_length(s, QUORBEL_SYMBOL_PIN_NUMBER);
    calls.write_string(s, 1, pin_number);
    calls.write_string(s, 1, " ");
    calls.copy_symbol(s, QUORBEL_SYMBOL_PIN_NAME, pin_name);
    calls.pad_spaces(s, pin_name, 15);
    calls.symbol_length(s, QUORBEL_SYMBOL_PIN_NAME);
    calls.write_string(s, 1, pin_name);
    calls.write_string(s, 1, " ");
    calls.write_map(s, 1, calls.get_standard_symbol(s, QUORBEL_SYMBOL_PIN_TYPE));
    calls.write_symbol(s, 1, QUORBEL_SYMBOL_VALUE);
    calls.write_cr_lf(s, 1);
    session.NextPin();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WireListRow)->Arg(0)->Arg(1);

// A pin row of the Dravel format for each pin of the part walk in turn, with the calls its
// pin rows make: the pin number read for its value, the net name tested, both written; to
// /dev/null (0) or to a file (1).
void DravelPinRow(benchmark::State& state) {
  OpenSession session(kPins, "sexpr", state.range(0) == 0);
  if (!session.ok()) return state.SkipWithError("cannot open the session");
  Session& s = *session;
  const char* digits = "0123456789";
  const char* legal = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_+-/.[]";
  Buffer pin_number, net_name;
  s.SetFirst("ALL");
  for (auto _ : state) {
    calls.set_char_set(s, digits);
    calls.copy_symbol(s, QUORBEL_SYMBOL_PIN_NUMBER, pin_number);
    if (calls.symbol_in_char_set(s, pin_number) == 1) {
      const int32_t length = calls.symbol_length(s, QUORBEL_SYMBOL_PIN_NUMBER);
      for (int32_t position = 0; position < length; ++position) {
        benchmark::DoNotOptimize(calls.get_symbol_char(position, pin_number));
      }
    }
    calls.set_char_set(s, legal);
    calls.copy_symbol(s, QUORBEL_SYMBOL_NET_NAME, net_name);
    calls.get_standard_symbol(s, QUORBEL_SYMBOL_NET_NAME_KIND);
    calls.symbol_in_char_set(s, net_name);
    calls.write_string(s, 1, "  ( ");
    calls.copy_symbol(s, QUORBEL_SYMBOL_PIN_NUMBER, pin_number);
    calls.write_string(s, 1, pin_number);
    calls.write_string(s, 1, " ");
    calls.write_string(s, 1, net_name);
    calls.write_string(s, 1, " )");
    calls.write_cr_lf(s, 1);
    if (calls.set_next(s, "NODES") != 1 && calls.set_next(s, "ALL") != 1) s.SetFirst("ALL");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DravelPinRow)->Arg(0)->Arg(1);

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
