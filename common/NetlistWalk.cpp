// The one walk of nets and pins: the run and the format modules' fuzz target both drive the
// modules through it, so what the fuzzer tries is what the programs do.
#include "NetlistWalk.h"

#include <cstdint>

#include "LibraryBinding.h"

namespace {

void Call(void (*hook)()) {
  if (hook != nullptr) hook();
}

}  // namespace

void WalkNetlist(const FormatHooks& hooks) {
  const int32_t net_count = quorbel::GetNetCount();
  Call(hooks.BeginNetlist);
  Call(hooks.AfterHeader);
  // A design without nets gets no pass at all: there is no net 0 to make current.
  for (int32_t index = 0; index < net_count; ++index) {
    quorbel::MakeNetCurrent(index);
    Call(hooks.BeginNet);
    for (int32_t pin = quorbel::FirstNetPin(); pin != 0; pin = quorbel::NextNetPin()) {
      Call(hooks.NetPin);
    }
    Call(hooks.EndNet);
  }
  Call(hooks.EndNetlist);
}
