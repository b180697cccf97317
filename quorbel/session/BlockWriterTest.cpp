#include "BlockWriter.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OwnDevices.h"

namespace quorbel {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Blocks of every size from empty to full, each of its own bytes, so that a block written
// twice, left out, cut or overwritten while in flight shows in what arrives.
std::vector<std::string> Blocks(size_t count, size_t block_size) {
  std::vector<std::string> blocks;
  for (size_t k = 0; k < count; ++k) {
    const size_t size = k % 5 == 0 ? block_size : (k * 7919) % (block_size + 1);
    std::string block(size, static_cast<char>('a' + k % 26));
    if (size > 0) block[size - 1] = static_cast<char>('0' + k % 10);
    blocks.push_back(block);
  }
  return blocks;
}

std::string HandOver(BlockWriter& writer, const std::vector<std::string>& blocks) {
  std::string all;
  for (const std::string& block : blocks) {
    char* memory = writer.Take();
    std::memcpy(memory, block.data(), block.size());
    // What is left of the block is scribbled on, as a walk that goes on filling it would.
    std::memset(memory + block.size(), '#', writer.block_size() - block.size());
    writer.Hand(block.size());
    all += block;
  }
  return all;
}

// Many more blocks than the ring holds arrive whole and in order, to a file and to a pipe
// whose reader is slow, so that the caller fills the ring and has to wait for the thread.
TEST(BlockWriterTest, BlocksArriveWholeAndInOrderThroughTheRing) {
  char folder[] = "/tmp/quorbel-writer-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string path = std::string(folder) + "/out";
  const std::vector<std::string> blocks = Blocks(60, 4096);
  {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::string sent;
    {
      BlockWriter writer(fd, 4096, 3);
      sent = HandOver(writer, blocks);
      EXPECT_EQ(0, writer.Drain());
    }
    close(fd);
    EXPECT_TRUE(sent == ReadFile(path));
  }
  {
    int ends[2];
    ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
    std::string received;
    std::thread reader([&] {
      char chunk[1000];
      ssize_t got = 0;
      while ((got = read(ends[0], chunk, sizeof chunk)) > 0) {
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
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_TRUE(sent == received);
  }
  std::filesystem::remove_all(folder);
}

// The first failure is kept and reported by Drain; a pipe whose reader is gone fails with
// EPIPE rather than ending the process with SIGPIPE. The devices are the test's own.
TEST(BlockWriterTest, TheFirstFailureStopsTheWritesAndIsKept) {
  const testing_support::OwnDevices devices;
  int ends[2];
  ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
  close(ends[0]);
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
      {"a pipe whose reader is gone", ends[1], EPIPE},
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
  close(ends[1]);
  if (!with_devices) GTEST_SKIP() << "the rows of devices were left out: " << devices.lack();
}

}  // namespace
}  // namespace quorbel
