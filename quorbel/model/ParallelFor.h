#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "Cores.h"

namespace quorbel {

/// Runs `work(begin, end)` over ranges that make up [0, count), on up to eight threads with the
/// caller's among them, where there are at least `least` items for each; on the caller's alone
/// where there are fewer or no thread can be started. `work` must not throw.
template <class Work>
void ParallelFor(size_t count, size_t least, const Work& work) {
  const size_t cores = UsableCores();
  const size_t threads = std::min({cores, size_t{8}, count / std::max(least, size_t{1})});
  if (threads <= 1) {
    work(size_t{0}, count);
    return;
  }
  const size_t step = (count + threads - 1) / threads;
  std::vector<std::thread> helpers;
  size_t begin = step;  // the caller takes the first range
  try {
    helpers.reserve(threads - 1);
    for (; begin < count; begin += step) {
      helpers.emplace_back(work, begin, std::min(count, begin + step));
    }
  } catch (const std::system_error&) {
    work(begin, count);  // what no thread took
  }
  work(size_t{0}, std::min(count, step));
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace quorbel
