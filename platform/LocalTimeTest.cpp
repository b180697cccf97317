#include "LocalTime.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace platform {
namespace {

// Sets the zone the C runtime reads the local time in, as a POSIX TZ.
bool SetZone(const char* zone) {
#ifdef _WIN32
  if (::_putenv_s("TZ", zone) != 0) return false;
  ::_tzset();
#else
  if (::setenv("TZ", zone, 1) != 0) return false;
  ::tzset();
#endif
  return true;
}

// The offset from UTC is the zone's, with its sign and minutes, in the extended form: never a
// zone's name, which is what the Windows runtime's %z gives, nor the basic +hhmm.
TEST(LocalTimeTest, GivesTheZonesOffsetInTheExtendedForm) {
  struct Case {
    const char* zone;  // a POSIX TZ: the offset west of Greenwich, so its sign is reversed
    const char* offset;
  };
  const Case cases[] = {
      {"UTC0", "+00:00"},
      {"IST-5:30", "+05:30"},
      {"BRT3", "-03:00"},
      {"NPT-5:45", "+05:45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    EXPECT_EXIT(
        {
          if (!SetZone(c.zone)) std::_Exit(2);
          const std::string now = LocalTimeNow();
          const std::regex form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
          if (!std::regex_match(now, form)) std::_Exit(3);
          std::_Exit(now.substr(19) == c.offset ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace platform
