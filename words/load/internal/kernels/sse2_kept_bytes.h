// ShortKeptBytesWellFormed in SSE2, for the kernels of the tiers that have
// it (SSE2 and AVX2); each includes it into its own object, built with its
// own flags.
#pragma once

#include <emmintrin.h>

#include <cstddef>

namespace contaparole {
namespace {

// Each 0xC3 followed by a byte >= 0x80 and each such byte that is not 0xC3
// following one: the second bytes lie where the 0xC3s are, moved on by one.
// A bit per byte from two comparisons.  16 bytes readable at p; n <= 16.
inline bool Sse2ShortKeptBytesWellFormed(const char* p, std::size_t n) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const unsigned inWord = (1u << n) - 1;
  const __m128i isC3 = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xC3)));
  const unsigned c3 = static_cast<unsigned>(_mm_movemask_epi8(isC3)) & inWord;
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes)) & inWord;
  return c3 << 1 == (high & ~c3);
}

}  // namespace
}  // namespace contaparole
