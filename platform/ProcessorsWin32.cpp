#include "Processors.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>
#include <vector>

namespace platform {

unsigned AffinityCores() {
  // A process starts in one processor group, but may have been given several; its affinity
  // within each is that group's active processors, narrowed by the process's mask in the group
  // it runs in.
  const HANDLE process = ::GetCurrentProcess();
  USHORT count = 0;
  ::GetProcessGroupAffinity(process, &count, nullptr);
  std::vector<USHORT> groups(std::max<USHORT>(count, 1));
  count = static_cast<USHORT>(groups.size());
  if (!::GetProcessGroupAffinity(process, &count, groups.data())) {
    return std::max(1U, std::thread::hardware_concurrency());
  }
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  const bool masked = ::GetProcessAffinityMask(process, &process_mask, &system_mask) != 0;
  unsigned cores = 0;
  for (USHORT i = 0; i < count; ++i) {
    if (count == 1 && masked) {
      cores += static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process_mask)));
    } else {
      cores += ::GetActiveProcessorCount(groups[i]);
    }
  }
  return std::max(1U, cores);
}

bool AddressSpaceLimited() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  if (!::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits, nullptr)) {
    return false;
  }
  return (limits.BasicLimitInformation.LimitFlags &
          (JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_JOB_MEMORY)) != 0;
}

}  // namespace platform
