// The ring's writes to devices of the test's own, which only POSIX systems give.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "BlockWriter.h"
#include "BlockWriterTestBlocks.h"
#include "OwnDevices.h"

namespace quorbel {
namespace {

// The first failure is kept and reported by Drain. The devices are the test's own.
TEST(BlockWriterTest, TheFirstFailureStopsTheWritesAndIsKept) {
  const testing_support::OwnDevices devices;
  struct Case {
    const char* why;
    int fd;
    int error;
  };
  const bool with_devices = devices.lack().empty();
  const int full = with_devices ? open(devices.Full().c_str(), O_WRONLY | O_CLOEXEC) : -1;
  const int read_only = with_devices ? open(devices.Null().c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (with_devices) {
    ASSERT_GE(full, 0);
    ASSERT_GE(read_only, 0);
  }
  const Case cases[] = {
      {"a full disk", full, ENOSPC},
      {"a descriptor not open for writing", read_only, EBADF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.fd < 0) continue;  // a device that could not be had
    BlockWriter writer(c.fd, 4096, 3);
    HandOver(writer, Blocks(10, 4096));
    EXPECT_EQ(c.error, writer.Drain());
    EXPECT_EQ(c.error, writer.error());
  }
  if (with_devices) {
    close(full);
    close(read_only);
  }
  if (!with_devices) GTEST_SKIP() << "the rows of devices were left out: " << devices.lack();
}

}  // namespace
}  // namespace quorbel
