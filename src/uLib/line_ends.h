#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessarin {

// The line ends of scripts and panes: CR and LF bytes, looked for sixteen
// bytes at a time, since the script reader and the output pane go through
// scripts of a hundred million bytes. Header-only.

// Where the LF and the CR bytes of a block are: bit i for byte i.
struct LineEndBits {
  unsigned lf = 0;
  unsigned cr = 0;
};

inline constexpr std::size_t kLineEndBlock = 16;

// The line-end bytes of the kLineEndBlock bytes at p.
inline LineEndBits LineEndsOfBlock(const char* p) {
  LineEndBits bits;
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  bits.lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
  bits.cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
#else
  for (std::size_t i = 0; i < kLineEndBlock; ++i) {
    bits.lf |= static_cast<unsigned>(p[i] == '\n') << i;
    bits.cr |= static_cast<unsigned>(p[i] == '\r') << i;
  }
#endif
  return bits;
}

// The first CR or LF in [p, end), or end. Script lines are short: a block at
// a time where the processor compares sixteen bytes at once, the rest eight
// in a register, without a library call. Kept out of line: the script
// reader's line loop, which calls it for every line, is faster with it so
// (its caller is then inlined into the piece loop in turn).
[[gnu::noinline]] inline const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned ends =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
    if (ends != 0) return p + std::countr_zero(ends);
    p += 16;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    while (end - p >= 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      const std::uint64_t lf = v ^ (kOnes * '\n'), cr = v ^ (kOnes * '\r');
      // The high bit of each byte that is zero (exact up to the first one).
      const std::uint64_t zero = (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs;
      if (zero != 0) return p + (std::countr_zero(zero) >> 3);
      p += 8;
    }
  }
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

}  // namespace tessarin
