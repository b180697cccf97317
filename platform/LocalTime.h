#pragma once

#include <string>

namespace platform {

/// Now, as local time with its offset from UTC in the extended form of ISO 8601:
/// "2027-01-03T01:18:39+01:00". Empty where the system does not tell the local time.
std::string LocalTimeNow();

}  // namespace platform
