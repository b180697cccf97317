#include "LocalTime.h"

#include <cstring>
#include <ctime>

namespace platform {

std::string LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  char when[40] = "";
  if (::localtime_r(&now, &local) != nullptr) {
    const size_t length = std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S%z", &local);
    // %z gives +0100; the extended form of the date and time wants +01:00.
    if (length == 24) {
      std::memmove(when + 23, when + 22, 3);
      when[22] = ':';
    }
  }
  return when;
}

}  // namespace platform
