// The filter's kernels for AVX2, with BMI1, BMI2, POPCNT and SSSE3.
#include <immintrin.h>

#include "filter_loop.h"

namespace contaparole {
namespace {

struct TAvx2 {
  static constexpr std::size_t kRun = 32;
  // A bit for each of the 32 bytes at p that is not one of a-z: a-z moved to
  // -128..-103, so that one signed comparison finds everything else.
  static std::uint64_t NotLowercase(const unsigned char* p) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i moved = _mm256_add_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0x80 - 'a')));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(moved, _mm256_set1_epi8(-128 + 25))));
  }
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

extern const TFilterKernels kAvx2FilterKernels = KernelsOf<TAvx2>(TCpuTier::Avx2);

}  // namespace contaparole
