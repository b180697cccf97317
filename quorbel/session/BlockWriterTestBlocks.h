#pragma once

// The blocks the ring's tests hand over.

#include <cstring>
#include <string>
#include <vector>

#include "BlockWriter.h"

namespace quorbel {

// Blocks of every size from empty to full, each of its own bytes, so that a block written
// twice, left out, cut or overwritten while in flight shows in what arrives.
inline std::vector<std::string> Blocks(size_t count, size_t block_size) {
  std::vector<std::string> blocks;
  for (size_t k = 0; k < count; ++k) {
    const size_t size = k % 5 == 0 ? block_size : (k * 7919) % (block_size + 1);
    std::string block(size, static_cast<char>('a' + k % 26));
    if (size > 0) block[size - 1] = static_cast<char>('0' + k % 10);
    blocks.push_back(block);
  }
  return blocks;
}

inline std::string HandOver(BlockWriter& writer, const std::vector<std::string>& blocks) {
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

}  // namespace quorbel
