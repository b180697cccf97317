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

// The prefix test reads its whole room, but only the first `size` bytes count: for every room
// and size, a high byte at each place in the text or none, with high bytes after it always.
TEST(Utf8Test, AsciiPrefixCountsOnlyTheTextWhateverFollowsIt) {
  for (size_t room = 0; room <= 40; ++room) {
    for (size_t size = 0; size <= room; ++size) {
      for (size_t high = 0; high <= size; ++high) {  // `size`: no high byte in the text
        std::string bytes(room, 'a');
        for (size_t k = size; k < room; ++k) bytes[k] = static_cast<char>(0x80 | k);
        if (high < size) bytes[high] = '\xc3';
        SCOPED_TRACE("room " + std::to_string(room) + ", size " + std::to_string(size) +
                     ", high byte at " + std::to_string(high));
        EXPECT_EQ(high == size, IsAsciiPrefix(bytes.data(), size, room));
        EXPECT_EQ(high == size, IsAscii(bytes.data(), size));
      }
    }
  }
}

// The decoder at the edges of each sequence length, and every way a text fails to be UTF-8,
// also where the fault follows valid characters or an ASCII run of eight bytes.
TEST(Utf8Test, CountsCharactersOfValidTextsOnly) {
  struct Case {
    const char* why;
    std::string text;
    size_t characters;  // kNotUtf8 where the text is not UTF-8
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"U+007F and U+0080", "\x7f\xc2\x80", 2},
      {"U+07FF and U+0800", "\xdf\xbf\xe0\xa0\x80", 2},
      {"U+D7FF and U+E000 around the surrogates", "\xed\x9f\xbf\xee\x80\x80", 2},
      {"U+FFFF and U+10000", "\xef\xbf\xbf\xf0\x90\x80\x80", 2},
      {"U+10FFFF, the last", "\xf4\x8f\xbf\xbf", 1},
      {"ASCII runs of eight around a character", "abcdefgh\xd0\xba" "abcdefghij", 19},
      {"overlong pair", "\xc1\xbf", kNotUtf8},
      {"overlong triple", "\xe0\x9f\xbf", kNotUtf8},
      {"overlong quadruple", "\xf0\x8f\xbf\xbf", kNotUtf8},
      {"surrogate", "\xed\xa0\x80", kNotUtf8},
      {"above U+10FFFF", "\xf4\x90\x80\x80", kNotUtf8},
      {"no such lead byte", "\xf5\x80\x80\x80", kNotUtf8},
      {"0xFF", "abc\xff", kNotUtf8},
      {"a continuation byte too many", "\xc3\xa9\xa9", kNotUtf8},
      {"a sequence cut short before ASCII", "\xe5\x8f" "a", kNotUtf8},
      {"a sequence cut short at the end, after an ASCII run", "abcdefgh\xe5\x8f", kNotUtf8},
      {"a fault after an ASCII run of eight", "abcdefgh\x80", kNotUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.characters, Utf8Characters(c.text.data(), c.text.size()));
    EXPECT_EQ(c.characters == kNotUtf8 ? c.text.size() : c.characters,
              TextLength(c.text.data(), c.text.size()));
  }
}

// A text longer than a buffer is cut at 255 bytes, or back to the start of the character that
// byte 255 continues where the whole text is UTF-8.
TEST(Utf8Test, CutsALongTextForABufferBetweenCharacters) {
  auto repeat = [](const std::string& text, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += text;
    return out;
  };
  struct Case {
    const char* why;
    std::string text;
    size_t cut;
  };
  const Case cases[] = {
      {"fits whole", repeat("\xd0\xba", 127) + "a", 255},
      {"ASCII", std::string(300, 'a'), 255},
      {"byte 255 begins a character", "a" + repeat("\xd0\xba", 200), 255},
      {"byte 255 continues a two-byte character", repeat("\xd0\xba", 200), 254},
      {"byte 255 continues a four-byte character that begins at byte 253",
       "a" + repeat("\xf0\x9f\x98\x80", 80), 253},
      {"not UTF-8 beyond the cut: bytes", repeat("\xd0\xba", 200) + "\xff", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.cut, BufferCut(c.text));
  }
}

}  // namespace
}  // namespace quorbel
