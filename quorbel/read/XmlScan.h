#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The inner loops of the XML fast path: runs of bytes that stand for themselves, skipped 16 at a
// time with SSE2 (SIMD), and the same byte by byte where SSE2 is not there. Both stop at a NUL,
// which no document may hold, so a buffer that ends in one needs no bound; the SSE2 loops read
// whole blocks of 16 bytes, so at least 15 readable bytes must follow that NUL.

namespace quorbel::xml_scan {

/// Bytes read past the final NUL of a buffer the scans run over.
inline constexpr size_t kReadPast = 15;

enum : uint8_t {
  kNameStart = 1 << 0,   ///< may begin a name (a subset of what XML allows)
  kNameChar = 1 << 1,    ///< may stand in a name after its first character
  kBlank = 1 << 2,       ///< what XML calls white space
  kTextPlain = 1 << 3,   ///< stands for itself in character data
  kValuePlain = 1 << 4,  ///< stands for itself in an attribute value, either quote aside
};

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0x20; c < 0x80; ++c) classes[c] = kTextPlain | kValuePlain;
  for (int c : {'<', '&', ']'}) classes[c] &= static_cast<uint8_t>(~kTextPlain);
  for (int c : {'<', '&', '"', '\''}) classes[c] &= static_cast<uint8_t>(~kValuePlain);
  for (int c : {'\t', '\n'}) classes[c] |= kTextPlain;  // a CR is a line end to normalise
  for (int c : {' ', '\t', '\r', '\n'}) classes[c] |= kBlank;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] |= kNameStart | kNameChar;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] |= kNameStart | kNameChar;
  for (int c = '0'; c <= '9'; ++c) classes[c] |= kNameChar;
  classes['_'] |= kNameStart | kNameChar;
  for (int c : {'-', '.'}) classes[c] |= kNameChar;
  return classes;
}

/// The class bits of each byte.
inline constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

inline bool Is(char c, uint8_t what) {
  return (kClasses[static_cast<unsigned char>(c)] & what) != 0;
}

/// The first byte from `at` on that is not kValuePlain, one at a time.
inline const char* SkipPlainValueBytewise(const char* at) {
  while (Is(*at, kValuePlain)) ++at;
  return at;
}

/// The first byte from `at` on that is not kTextPlain, one at a time.
inline const char* SkipPlainTextBytewise(const char* at) {
  while (Is(*at, kTextPlain)) ++at;
  return at;
}

#if defined(__SSE2__)
namespace sse2 {

// Compared as signed bytes, those above 127 are negative: below ' ', with the control
// characters.
inline __m128i BelowSpaceOrAbove127(__m128i bytes) {
  return _mm_cmplt_epi8(bytes, _mm_set1_epi8(' '));
}

inline __m128i Equal(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }

inline const char* FirstMarked(const char* at, __m128i marked, bool& found) {
  const int mask = _mm_movemask_epi8(marked);
  found = mask != 0;
  return found ? at + __builtin_ctz(static_cast<unsigned>(mask)) : at;
}

}  // namespace sse2
#endif

/// SkipPlainValueBytewise, 16 bytes at a time where SSE2 is there.
inline const char* SkipPlainValue(const char* at) {
#if defined(__SSE2__)
  for (;; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i stop = sse2::BelowSpaceOrAbove127(bytes);
    stop = _mm_or_si128(stop, _mm_or_si128(sse2::Equal(bytes, '"'), sse2::Equal(bytes, '\'')));
    stop = _mm_or_si128(stop, _mm_or_si128(sse2::Equal(bytes, '<'), sse2::Equal(bytes, '&')));
    bool found;
    const char* first = sse2::FirstMarked(at, stop, found);
    if (found) return first;
  }
#else
  return SkipPlainValueBytewise(at);
#endif
}

/// SkipPlainTextBytewise, 16 bytes at a time where SSE2 is there.
inline const char* SkipPlainText(const char* at) {
#if defined(__SSE2__)
  for (;; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i tab_or_newline = _mm_or_si128(sse2::Equal(bytes, '\t'), sse2::Equal(bytes, '\n'));
    __m128i stop = _mm_andnot_si128(tab_or_newline, sse2::BelowSpaceOrAbove127(bytes));
    stop = _mm_or_si128(stop, _mm_or_si128(sse2::Equal(bytes, '<'), sse2::Equal(bytes, '&')));
    stop = _mm_or_si128(stop, sse2::Equal(bytes, ']'));
    bool found;
    const char* first = sse2::FirstMarked(at, stop, found);
    if (found) return first;
  }
#else
  return SkipPlainTextBytewise(at);
#endif
}

}  // namespace quorbel::xml_scan
