/*
 * Writes a signed number as decimal text, collecting its digits backwards and then copying them
 * out behind the sign and the padding zeros.
 */
#include "SymbolText.h"

#include <algorithm>

namespace quorbel {

size_t FormatNumber(int64_t value, int width, char* out) {
  width = std::clamp(width, 1, 10);
  // Negating in unsigned arithmetic stays defined for INT64_MIN, whose magnitude no int64_t holds.
  uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value)
                                 : static_cast<uint64_t>(value);
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  size_t length = 0;
  if (value < 0) out[length++] = '-';
  for (int i = count; i < width; ++i) out[length++] = '0';
  while (count > 0) out[length++] = digits[--count];
  return length;
}

}  // namespace quorbel
