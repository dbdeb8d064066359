// The filter's kernels for SSE2, which every x86-64 has.
#include <emmintrin.h>

#include "filter_loop.h"
#include "sse2_kept_bytes.h"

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
  static bool ShortKeptBytesWellFormed(const char* p, std::size_t n) { return Sse2ShortKeptBytesWellFormed(p, n); }
  static constexpr bool kWholeLines = false;
  static constexpr bool kManyHashes = false;
};

}  // namespace

extern const TFilterKernels kSse2FilterKernels = KernelsOf<TSse2>();

}  // namespace contaparole
