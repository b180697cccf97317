#include "Processors.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// The processors this process may use now, in order.
std::vector<int> AllowedProcessors() {
  std::vector<int> allowed;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) allowed.push_back(cpu);
  }
  return allowed;
}

// A mask narrowed as taskset narrows it is what counts, not the machine's processors; a build
// without the affinity mask counts those online, whatever the mask.
TEST(ProcessorsTest, CountsTheAffinityMask) {
  const std::vector<int> allowed = AllowedProcessors();
  ASSERT_FALSE(allowed.empty());
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  struct Case {
    size_t processors;
    const char* why;
  };
  const Case cases[] = {
      {1, "one processor"},
      {2, "two, as bench/run --cores 2 gives"},
      {allowed.size(), "every processor the test was given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.processors > allowed.size()) continue;
    const unsigned expected =
        NETLISTERS_LINUX_EXTRAS ? static_cast<unsigned>(c.processors) : static_cast<unsigned>(online);
    EXPECT_EXIT(
        {
          cpu_set_t set;
          CPU_ZERO(&set);
          for (size_t i = 0; i < c.processors; ++i) CPU_SET(allowed[i], &set);
          if (::sched_setaffinity(0, sizeof set, &set) != 0) std::_Exit(100);
          const unsigned cores = AffinityCores();
          std::_Exit(cores == expected ? 0 : static_cast<int>(std::min(cores, 99U)) + 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// Any limit of the address space counts, however large; none is the usual case.
TEST(ProcessorsTest, TellsALimitedAddressSpace) {
  rlimit limit{};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_AS, &limit));
  EXPECT_EQ(limit.rlim_cur != RLIM_INFINITY, AddressSpaceLimited());
  EXPECT_EXIT(
      {
        rlimit child{};
        if (::getrlimit(RLIMIT_AS, &child) != 0) std::_Exit(2);
        child.rlim_cur = child.rlim_max == RLIM_INFINITY ? rlim_t{1} << 46 : child.rlim_max - 1;
        if (::setrlimit(RLIMIT_AS, &child) != 0) std::_Exit(3);
        std::_Exit(AddressSpaceLimited() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform
