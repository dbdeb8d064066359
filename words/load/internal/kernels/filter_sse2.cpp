// The filter's kernels for SSE2, which every x86-64 has.
#include <emmintrin.h>

#include "filter_loop.h"

namespace contaparole {
namespace {

struct TSse2 {
  static constexpr std::size_t kRun = 16;
  // A bit for each of the 16 bytes at p that is not one of a-z: a-z moved to
  // -128..-103, so that one signed comparison finds everything else.
  static std::uint64_t NotLowercase(const unsigned char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(moved, _mm_set1_epi8(-128 + 25))));
  }
  // Each 0xC3 followed by a byte >= 0x80 and each such byte that is not 0xC3
  // following one: the second bytes lie where the 0xC3s are, moved on by
  // one.  A bit per byte from two comparisons.
  static bool ShortKeptBytesWellFormed(const char* p, std::size_t n) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned inWord = (1u << n) - 1;
    const __m128i isC3 = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xC3)));
    const unsigned c3 = static_cast<unsigned>(_mm_movemask_epi8(isC3)) & inWord;
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes)) & inWord;
    return c3 << 1 == (high & ~c3);
  }
  static constexpr bool kWholeLines = false;
  static const unsigned char* WholeLines(TCore&, const unsigned char* p, const unsigned char*, std::size_t&) {
    return p;
  }
  static constexpr bool kManyHashes = false;
  static std::size_t HashMany(const char*, const std::uint64_t*, std::size_t, THashLists&) { return 0; }
};

}  // namespace

extern const TFilterKernels kSse2FilterKernels = KernelsOf<TSse2>(TCpuTier::Sse2);

}  // namespace contaparole
