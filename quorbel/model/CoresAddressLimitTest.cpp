#include "Cores.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>

// The address-space limit is setrlimit's, which Windows does not have: these cases are built
// where it is.

namespace quorbel {
namespace {

// Any limit on the address space, however large, leaves the reading to one thread.
TEST(CoresTest, OneWhereTheAddressSpaceIsLimited) {
  EXPECT_EXIT(
      {
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
        if (limit.rlim_cur == RLIM_INFINITY) {
          limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t{1} << 46 : limit.rlim_max;
          if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
        }
        std::_Exit(UsableCores() == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorbel
