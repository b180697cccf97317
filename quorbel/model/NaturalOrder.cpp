#include "NaturalOrder.h"

#include <cstring>

namespace quorbel {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Compare the runs as numbers without converting them, so no run is too long: past the
      // leading zeros the longer run is the larger number, runs of one length compare by bytes.
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      size_t a_end = i;
      size_t b_end = j;
      while (a_end < a.size() && IsDigit(a[a_end])) ++a_end;
      while (b_end < b.size() && IsDigit(b[b_end])) ++b_end;
      const size_t a_len = a_end - i;
      const size_t b_len = b_end - j;
      if (a_len != b_len) return a_len < b_len ? -1 : 1;
      if (a_len != 0) {
        const int order = std::memcmp(a.data() + i, b.data() + j, a_len);
        if (order != 0) return order < 0 ? -1 : 1;
      }
      i = a_end;
      j = b_end;
      continue;
    }
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  const bool a_left = i < a.size();
  const bool b_left = j < b.size();
  if (a_left == b_left) return 0;
  return a_left ? 1 : -1;
}

}  // namespace quorbel
