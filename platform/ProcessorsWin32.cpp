#include "Processors.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace platform {

unsigned AffinityCores() {
  // A process starts in one processor group, where its affinity mask is what it may use;
  // Windows 11 lets a process run in several, and then it may use every active processor of
  // each. Never more than the system has active, and at least one.
  const unsigned system = std::max<DWORD>(1, ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
  const HANDLE process = ::GetCurrentProcess();
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  const bool masked = ::GetProcessAffinityMask(process, &process_mask, &system_mask) != 0 &&
                      process_mask != 0;
  USHORT count = 0;
  ::GetProcessGroupAffinity(process, &count, nullptr);
  std::vector<USHORT> groups(std::max<USHORT>(count, 1));
  count = static_cast<USHORT>(groups.size());
  unsigned cores = 0;
  if (!::GetProcessGroupAffinity(process, &count, groups.data()) || count <= 1) {
    cores = masked ? static_cast<unsigned>(
                         std::popcount(static_cast<unsigned long long>(process_mask)))
                   : system;
  } else {
    for (USHORT i = 0; i < count; ++i) cores += ::GetActiveProcessorCount(groups[i]);
  }
  return std::clamp(cores, 1U, system);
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
