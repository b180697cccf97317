#include "SymbolText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace quorbel {
namespace {

TEST(FormatNumberTest, WritesAtLeastTheWidthInDigits) {
  struct Case {
    int64_t value;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {12, 5, "00012"},
      {-12, 5, "-00012"},
      {-1, 3, "-001"},
      {0, 1, "0"},
      {0, 0, "0"},
      {7, -3, "7"},
      {123456, 3, "123456"},
      {5, 10, "0000000005"},
      {5, 11, "0000000005"},
      {INT32_MIN, 1, "-2147483648"},
      {INT32_MIN, 10, "-2147483648"},
      {INT32_MAX, 10, "2147483647"},
      {INT64_MIN, 10, "-9223372036854775808"},
      {INT64_MAX, 1, "9223372036854775807"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " at width " + std::to_string(c.width));
    char out[32];
    EXPECT_EQ(c.expected, std::string(out, FormatNumber(c.value, c.width, out)));
  }
}

// The moves overlap and differ by size, so every size is held against the plain copy and fill,
// with the bytes around the text left as they were.
TEST(SymbolTextTest, ShortCopiesAndPaddingTouchExactlyTheirBytes) {
  constexpr size_t kGuard = 16;
  std::string source;
  for (size_t k = 0; k < kSymbolBufferText; ++k) source += static_cast<char>('!' + k % 90);
  for (size_t size = 0; size <= kShortText; ++size) {
    SCOPED_TRACE("copy of " + std::to_string(size));
    std::string out(size + 2 * kGuard, '#');
    CopyShortText(out.data() + kGuard, source.data(), size);
    EXPECT_EQ(std::string(kGuard, '#') + source.substr(0, size) + std::string(kGuard, '#'), out);
  }
  for (size_t count = 0; count <= kSymbolBufferText; ++count) {
    SCOPED_TRACE("fill of " + std::to_string(count));
    std::string out(count + 2 * kGuard, '#');
    FillSpaces(out.data() + kGuard, count);
    EXPECT_EQ(std::string(kGuard, '#') + std::string(count, ' ') + std::string(kGuard, '#'), out);
  }
}

// The copy that proves a length: for every size and a NUL at every place in it, or none, it
// says whether there was one, and copies exactly the bytes that CopyShortText copies.
TEST(SymbolTextTest, TheCopyThatProvesALengthFindsEveryNul) {
  constexpr size_t kGuard = 16;
  for (size_t size = 0; size <= kShortText; ++size) {
    for (size_t nul = 0; nul <= size; ++nul) {  // `size`: no NUL among the bytes copied
      SCOPED_TRACE("copy of " + std::to_string(size) + ", NUL at " + std::to_string(nul));
      std::string source;
      for (size_t k = 0; k < size; ++k) source += static_cast<char>('A' + k);
      if (nul < size) source[nul] = '\0';
      std::string out(size + 2 * kGuard, '#');
      EXPECT_EQ(nul == size, CopyShortTextWithoutNul(out.data() + kGuard, source.data(), size));
      EXPECT_EQ(std::string(kGuard, '#') + source + std::string(kGuard, '#'), out);
    }
  }
}

}  // namespace
}  // namespace quorbel
