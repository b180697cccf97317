#include "BlockWriter.h"

#include <errno.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BlockWriterTestBlocks.h"
#include "FileReading.h"
#include "TestSystem.h"

namespace quorbel {
namespace {

using test_system::ReadFile;

// Many more blocks than the ring holds arrive whole and in order, to a file and to a pipe
// whose reader is slow, so that the caller fills the ring and has to wait for the thread.
TEST(BlockWriterTest, BlocksArriveWholeAndInOrderThroughTheRing) {
  const test_system::TestFolder folder("quorbel-writer");
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.File("out");
  const std::vector<std::string> blocks = Blocks(60, 4096);
  {
    const int fd = test_system::OpenToWrite(path);
    ASSERT_GE(fd, 0);
    std::string sent;
    {
      BlockWriter writer(fd, 4096, 3);
      sent = HandOver(writer, blocks);
      EXPECT_EQ(0, writer.Drain());
    }
    test_system::CloseDescriptor(fd);
    EXPECT_TRUE(sent == ReadFile(path));
  }
  {
    int ends[2];
    ASSERT_TRUE(test_system::MakePipe(ends));
    std::string received;
    std::thread reader([&] {
      char chunk[1000];
      int64_t got = 0;
      while ((got = platform::ReadSome(ends[0], chunk, sizeof chunk)) > 0) {
        received.append(chunk, static_cast<size_t>(got));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    std::string sent;
    {
      BlockWriter writer(ends[1], 4096, 2);
      sent = HandOver(writer, blocks);
      EXPECT_EQ(0, writer.Drain());
    }
    test_system::CloseDescriptor(ends[1]);
    reader.join();
    test_system::CloseDescriptor(ends[0]);
    EXPECT_TRUE(sent == received);
  }
}

// The first failure is kept and reported by Drain; a pipe whose reader is gone fails with
// EPIPE rather than ending the process (with SIGPIPE on POSIX).
TEST(BlockWriterTest, APipeWhoseReaderIsGoneFailsTheWrites) {
  int ends[2];
  ASSERT_TRUE(test_system::MakePipe(ends));
  test_system::CloseDescriptor(ends[0]);
  int error = 0;
  {
    BlockWriter writer(ends[1], 4096, 3);
    HandOver(writer, Blocks(10, 4096));
    error = writer.Drain();
    EXPECT_EQ(error, writer.error());
  }
  test_system::CloseDescriptor(ends[1]);
  EXPECT_EQ(EPIPE, error);
}

}  // namespace
}  // namespace quorbel
