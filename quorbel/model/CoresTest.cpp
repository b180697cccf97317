/*
 * Checks the lower bound callers rely on, whatever the machine's core count.
 */
#include "Cores.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

TEST(CoresTest, AtLeastOne) { EXPECT_GE(UsableCores(), 1U); }

}  // namespace
}  // namespace quorbel
