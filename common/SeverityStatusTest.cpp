// The severity status, which only rises, and the exit status that follows it.
#include "SeverityStatus.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

// The status lives as long as the process and only rises, so the cases are one sequence.
TEST(ReportSeverity, RaisesTheStatusOnlyForCode99AndExactLevels) {
  struct Step {
    int16_t code;
    const char* level;
    std::string status_after;
  };
  const Step steps[] = {
      {98, "E", ""},  {0, "W", ""},  {99, "w", ""}, {99, "", ""},  {99, "WE", ""},
      {99, "W", "W"}, {98, "E", "W"}, {99, "e", "W"}, {99, "W", "W"}, {99, "E", "E"},
      {99, "W", "E"}, {99, "", "E"},
  };
  EXPECT_EQ(SeverityStatus(), "");
  EXPECT_EQ(ExitStatus(), 0);
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << index++ << ": " << step.code << " \""
                                      << step.level << "\"");
    ReportSeverity(step.code, step.level);
    EXPECT_EQ(SeverityStatus(), step.status_after);
    EXPECT_EQ(ExitStatus(), step.status_after == "E" ? 1 : 0);
  }
}

}  // namespace
