/*
 * Counts processors from the affinity mask where linux_extras tells it, else from those online,
 * else from the standard library; the address space is judged by its soft limit.
 */
#include "Processors.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "LinuxExtras.h"

namespace platform {

unsigned AffinityCores() {
  unsigned count = 0;
  if (linux_extras::AffinityCount(count)) return std::max(1U, count);
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (online > 0) return static_cast<unsigned>(online);
  // hardware_concurrency() gives 0 when it cannot tell.
  return std::max(1U, std::thread::hardware_concurrency());
}

bool AddressSpaceLimited() {
  rlimit address_space{};
  return ::getrlimit(RLIMIT_AS, &address_space) == 0 && address_space.rlim_cur != RLIM_INFINITY;
}

}  // namespace platform
