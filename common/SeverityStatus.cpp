// The severity status needs nothing of the library, so that code which runs the format modules
// in-process links this one unit, not a copy of it.
#include "SeverityStatus.h"

#include <string>

namespace {

std::string severity_status;

}  // namespace

const std::string& SeverityStatus() { return severity_status; }

void ReportSeverity(int16_t code, const char* level) {
  if (code != 99 || level == nullptr) return;
  const std::string wanted(level);
  if (wanted == "W" && severity_status != "E") severity_status = "W";
  if (wanted == "E") severity_status = "E";
}

int ExitStatus() { return severity_status == "E" ? 1 : 0; }
