#include "XmlScan.h"

#include <gtest/gtest.h>

#include <string>

namespace quorbel::xml_scan {
namespace {

// Every byte at every place of the first two 16-byte blocks, after plain bytes, in a buffer that
// ends as the fast path's does: both scans stop at the same byte, the one a table lookup names.
TEST(XmlScanTest, SkipsStopWhereTheBytewiseSkipsStop) {
  for (int byte = 0; byte < 256; ++byte) {
    for (size_t at = 0; at < 33; ++at) {
      std::string buffer(40, 'a');
      buffer[at] = static_cast<char>(byte);
      buffer += std::string(1 + kReadPast, '\0');
      const char* begin = buffer.data();
      SCOPED_TRACE("byte " + std::to_string(byte) + " at " + std::to_string(at));
      ASSERT_EQ(SkipPlainValueBytewise(begin) - begin, SkipPlainValue(begin) - begin);
      ASSERT_EQ(SkipPlainTextBytewise(begin) - begin, SkipPlainText(begin) - begin);
      const bool value_plain = Is(static_cast<char>(byte), kValuePlain);
      const bool text_plain = Is(static_cast<char>(byte), kTextPlain);
      EXPECT_EQ(value_plain ? 40 : static_cast<ptrdiff_t>(at), SkipPlainValue(begin) - begin);
      EXPECT_EQ(text_plain ? 40 : static_cast<ptrdiff_t>(at), SkipPlainText(begin) - begin);
    }
  }
}

TEST(XmlScanTest, ClassesAreThoseOfXml) {
  struct Case {
    char c;
    bool value_plain, text_plain, blank;
  };
  const Case cases[] = {
      {'a', true, true, false},  {' ', true, true, true},    {'\t', false, true, true},
      {'\n', false, true, true}, {'\r', false, false, true}, {'<', false, false, false},
      {'&', false, false, false}, {'"', false, true, false}, {'\'', false, true, false},
      {']', true, false, false}, {'>', true, true, false},   {'\x7F', true, true, false},
      {'\x01', false, false, false}, {'\xC3', false, false, false}, {'\0', false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.c)));
    EXPECT_EQ(c.value_plain, Is(c.c, kValuePlain));
    EXPECT_EQ(c.text_plain, Is(c.c, kTextPlain));
    EXPECT_EQ(c.blank, Is(c.c, kBlank));
  }
}

}  // namespace
}  // namespace quorbel::xml_scan
