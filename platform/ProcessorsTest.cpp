#include "Processors.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

#ifdef _WIN32
// The processors of the process's group it may use now, by their number in the group.
std::vector<int> AllowedProcessors() {
  std::vector<int> allowed;
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask)) {
    return allowed;
  }
  for (int cpu = 0; cpu < 64; ++cpu) {
    if ((process_mask >> cpu) & 1) allowed.push_back(cpu);
  }
  return allowed;
}

// A mask narrowed as `start /affinity` narrows it is what counts, and never more than the
// system has active, nor fewer than one.
TEST(ProcessorsTest, CountsTheAffinityMask) {
  const unsigned system = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  const unsigned cores = AffinityCores();
  EXPECT_GE(cores, 1U);
  EXPECT_LE(cores, system);
  const std::vector<int> allowed = AllowedProcessors();
  ASSERT_FALSE(allowed.empty());
  EXPECT_EQ(allowed.size(), cores);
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
    EXPECT_EXIT(
        {
          DWORD_PTR mask = 0;
          for (size_t i = 0; i < c.processors; ++i) mask |= DWORD_PTR{1} << allowed[i];
          if (!::SetProcessAffinityMask(::GetCurrentProcess(), mask)) std::_Exit(100);
          const unsigned narrowed = AffinityCores();
          std::_Exit(narrowed == c.processors ? 0 : static_cast<int>(std::min(narrowed, 99U)) + 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A process outside a job with a memory limit has an address space as large as the system's;
// one in such a job does not. The child that joins one tells by its status what it found: the
// system may not answer for the job of a process at all, and that is no failure of the unit.
TEST(ProcessorsTest, TellsALimitedAddressSpace) {
  EXPECT_FALSE(AddressSpaceLimited());
  enum : int { kLimited, kUnlimited, kNoJob, kUnanswered };
  int found = -1;
  EXPECT_EXIT(
      {
        HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limits.ProcessMemoryLimit = size_t{1} << 40;
        if (job == nullptr ||
            !::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                       sizeof limits) ||
            !::AssignProcessToJobObject(job, ::GetCurrentProcess())) {
          std::_Exit(kNoJob);
        }
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION own{};
        if (!::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &own,
                                         sizeof own, nullptr) ||
            own.BasicLimitInformation.LimitFlags == 0) {
          std::_Exit(kUnanswered);
        }
        std::_Exit(AddressSpaceLimited() ? kLimited : kUnlimited);
      },
      [&found](int status) {
        found = status;
        return true;
      },
      "");
  if (found == kUnanswered) {
    GTEST_SKIP() << "the system does not tell a process the limits of its own job";
  }
  EXPECT_EQ(kLimited, found);
}
#else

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
#endif

}  // namespace
}  // namespace platform
