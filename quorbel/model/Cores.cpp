/*
 * Checks the address-space limit before the affinity mask, so that a limit settles the count at
 * one.
 */
#include "Cores.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <thread>

namespace quorbel {

bool AddressSpaceLimited() {
  rlimit address_space{};
  return ::getrlimit(RLIMIT_AS, &address_space) == 0 && address_space.rlim_cur != RLIM_INFINITY;
}

unsigned UsableCores() {
  if (AddressSpaceLimited()) return 1;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }
  // Reached when the mask cannot be read; hardware_concurrency may give 0 for unknown.
  return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace quorbel
