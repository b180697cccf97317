#include "LocalTime.h"

#include <cstdio>
#include <ctime>

namespace platform {

// The C runtime's %z gives the zone's name here, so the offset is made from the local time
// read as if it were UTC.
std::string LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  if (::localtime_s(&local, &now) != 0) return {};
  std::tm as_utc = local;
  const long long offset = static_cast<long long>(::_mkgmtime(&as_utc)) - now;
  const long long minutes = (offset < 0 ? -offset : offset) / 60;
  char when[40];
  std::snprintf(when, sizeof when, "%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return when;
}

}  // namespace platform
