// The filter's kernels for AVX2, with BMI1, BMI2, POPCNT and SSSE3: whole
// lines 64 bytes at a time, the kept bytes packed eight at a time by a table
// of shuffles.
#include <immintrin.h>

#include "filter_loop.h"
#include "sse2_kept_bytes.h"

namespace contaparole {
namespace {

// kPack[m]: the shuffle that moves the bytes whose bits m sets, of 8, to the
// front, in order.
struct TPackTable {
  std::uint64_t masks[256];
};
constexpr TPackTable kPack = [] {
  TPackTable table{};
  for (unsigned m = 0; m < 256; ++m) {
    std::uint64_t shuffle = 0;
    unsigned k = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      if (m & (1u << bit)) shuffle |= std::uint64_t{bit} << (8 * k++);
    for (; k < 8; ++k) shuffle |= std::uint64_t{0x80} << (8 * k);  // zero
    table.masks[m] = shuffle;
  }
  return table;
}();

// A bit for each of the 32 bytes at p that is `byte`.
inline std::uint32_t same(__m256i v, char byte) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(byte))));
}

// The bits of the 32 bytes that are a-z, and of those that are the second
// bytes of the accented letters or 0xC3 (A0 A8 A9 AC B2 B9 C3), by the high
// and the low nibble of each byte looked up in two tables.
inline std::uint32_t lowercase(__m256i v) {
  const __m256i moved = _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(0x80 - 'a')));
  return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(moved, _mm256_set1_epi8(-128 + 25))));
}
inline std::uint32_t highKept(__m256i v) {
  // High nibble A, B, C: bit 0, 1, 2; a low nibble sets the bits of the high
  // nibbles it makes a kept byte with.
  const __m256i byHigh = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 0, 0, 0,  //
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 0, 0, 0);
  const __m256i byLow = _mm256_setr_epi8(1, 0, 2, 4, 0, 0, 0, 0, 1, 3, 0, 0, 1, 0, 0, 0,  //
                                         1, 0, 2, 4, 0, 0, 0, 0, 1, 3, 0, 0, 1, 0, 0, 0);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  const __m256i low = _mm256_and_si256(v, nibble);
  const __m256i both = _mm256_and_si256(_mm256_shuffle_epi8(byHigh, high), _mm256_shuffle_epi8(byLow, low));
  return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(both, _mm256_setzero_si256())));
}

// The low `count` bytes of each lane set, count <= 8 (a shift by 64 gives 0).
inline __m256i lowBytes(__m256i count) {
  return _mm256_srlv_epi64(_mm256_set1_epi64x(-1), _mm256_sub_epi64(_mm256_set1_epi64x(64), _mm256_slli_epi64(count, 3)));
}

// Each lane times `k`, modulo 2^64, from three products of 32 bits.
inline __m256i times(__m256i a, std::uint64_t k) {
  const __m256i low = _mm256_set1_epi64x(static_cast<long long>(k & 0xFFFFFFFFu));
  const __m256i high = _mm256_set1_epi64x(static_cast<long long>(k >> 32));
  const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a, 32), low), _mm256_mul_epu32(a, high));
  return _mm256_add_epi64(_mm256_mul_epu32(a, low), _mm256_slli_epi64(cross, 32));
}

inline __m256i rotateLeft27(__m256i a) { return _mm256_or_si256(_mm256_slli_epi64(a, 27), _mm256_srli_epi64(a, 37)); }

struct TAvx2 {
  static constexpr std::size_t kRun = 32;
  // A bit for each of the 32 bytes at p that is not one of a-z.
  static std::uint64_t NotLowercase(const unsigned char* p) {
    return ~lowercase(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))) & 0xFFFFFFFFull;
  }
  static bool ShortKeptBytesWellFormed(const char* p, std::size_t n) { return Sse2ShortKeptBytesWellFormed(p, n); }

  // Whole lines from p (a line start), 64 bytes at a time, for as long as a
  // chunk holds no byte 26 and no CR but right before an LF: the kept bytes
  // packed to the output eight at a time, each LF ending a word where the
  // kept bytes before it say.  Returns the start of the first line not
  // completed, with w back at its first output byte, for the per-line code
  // to go on from.
  static constexpr bool kWholeLines = true;
  static const unsigned char* WholeLines(TCore& c, const unsigned char* p, const unsigned char* end, std::size_t& w) {
    char* const out = c.out;
    const unsigned char* lineIn = p;  // where the line that goes on starts
    std::size_t lineOut = w;           // and its first output byte
    bool high = false;                 // whether it keeps a byte >= 0x80 so far
    std::size_t words = c.words;
    while (end - p >= 64) {
      const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
      const std::uint64_t lf = same(v0, '\n') | std::uint64_t{same(v1, '\n')} << 32;
      const std::uint64_t crBeforeLf = lf >> 1 | (end - p > 64 && p[64] == '\n' ? std::uint64_t{1} << 63 : 0);
      const std::uint64_t special = same(v0, 26) | std::uint64_t{same(v1, 26)} << 32;
      const std::uint64_t cr = same(v0, '\r') | std::uint64_t{same(v1, '\r')} << 32;
      if ((special | (cr & ~crBeforeLf)) != 0) break;
      const std::uint64_t highBits = highKept(v0) | std::uint64_t{highKept(v1)} << 32;
      const std::uint64_t kept = lowercase(v0) | std::uint64_t{lowercase(v1)} << 32 | highBits;
      // The kept bytes packed, 16 bytes (two eights) at a time.
      std::size_t at = w;
      for (int half = 0; half < 4; ++half) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * half));
        const unsigned m = static_cast<unsigned>(kept >> (16 * half)) & 0xFFFF;
        const unsigned lo = m & 0xFF, hi = m >> 8;
        const __m128i shuffle = _mm_set_epi64x(static_cast<long long>(kPack.masks[hi] + 0x0808080808080808ull),
                                               static_cast<long long>(kPack.masks[lo]));
        const __m128i packed = _mm_shuffle_epi8(bytes, shuffle);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), packed);
        at += static_cast<std::size_t>(__builtin_popcount(lo));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_srli_si128(packed, 8));
        at += static_cast<std::size_t>(__builtin_popcount(hi));
      }
      if (lf == 0) {
        high |= highBits != 0;
      } else {
        // The LFs whose word holds a byte >= 0x80: each kept such byte,
        // added to a one in every place but the LFs, carries up to the next
        // LF; the line going on carries in at the bottom.
        const std::uint64_t holdsHigh = lf & (~lf + highBits + (high ? 1 : 0));
        for (std::uint64_t bits = lf; bits != 0; bits &= bits - 1) {
          const std::uint64_t upTo = bits ^ (bits - 1);  // up to and with the lowest LF left
          const auto at = static_cast<unsigned>(__builtin_ctzll(bits));
          c.ends[words++] = (w + static_cast<std::size_t>(__builtin_popcountll(kept & upTo))) |
                            (holdsHigh >> at << 63);
        }
        const unsigned lastLf = 63 - static_cast<unsigned>(__builtin_clzll(lf));
        const std::uint64_t through = ~std::uint64_t{0} >> (63 - lastLf);  // up to and with the last LF
        high = (highBits & ~through) != 0;
        lineIn = p + lastLf + 1;
        lineOut = w + static_cast<std::size_t>(__builtin_popcountll(kept & through));
      }
      w = at;
      p += 64;
    }
    if (words > c.words) c.lineBegin = c.ends[words - 1] & TCore::kEndMask;
    c.words = words;
    w = lineOut;
    return lineIn;
  }

  // HashRange for four words at a time, as long as four are left: the same
  // hashes, checks and lists.  A group with a word longer than 16 bytes or a
  // malformed one goes word by word.  Returns the first word not done.
  static constexpr bool kManyHashes = true;
  static std::size_t HashMany(const char* text, const std::uint64_t* ends, std::size_t words, THashLists& lists) {
    std::size_t listed = lists.listed;  // a local, which the lists' stores cannot change
    TPlacedWord* const placed = lists.placed;
    const __m256i sixteen = _mm256_set1_epi64x(16), eight = _mm256_set1_epi64x(8);
    const __m256i c3 = _mm256_set1_epi8(static_cast<char>(0xC3));
    constexpr std::uint32_t kLaneByte0 = 0x01010101u, kLaneByte7 = 0x80808080u;
    std::size_t begin = 0;
    std::size_t i = 0;
    for (; i + 4 <= words; i += 4) {
      const std::size_t e0 = ends[i] & TCore::kEndMask, e1 = ends[i + 1] & TCore::kEndMask;
      const std::size_t e2 = ends[i + 2] & TCore::kEndMask, e3 = ends[i + 3] & TCore::kEndMask;
      const __m256i start = _mm256_setr_epi64x(static_cast<long long>(begin), static_cast<long long>(e0),
                                               static_cast<long long>(e1), static_cast<long long>(e2));
      const __m256i n = _mm256_sub_epi64(
          _mm256_setr_epi64x(static_cast<long long>(e0), static_cast<long long>(e1), static_cast<long long>(e2),
                             static_cast<long long>(e3)),
          start);
      // The 16 bytes from each start, as [0 | 2] and [1 | 3], so that their
      // halves unpack to words 0-3 in order.
      const auto at = [&](std::size_t from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from)); };
      const __m256i evens = _mm256_inserti128_si256(_mm256_castsi128_si256(at(begin)), at(e1), 1);
      const __m256i odds = _mm256_inserti128_si256(_mm256_castsi128_si256(at(e0)), at(e2), 1);
      const __m256i lowCount = _mm256_min_epu32(n, eight);  // n < 2^32 here
      const __m256i v0 = _mm256_and_si256(_mm256_unpacklo_epi64(evens, odds), lowBytes(lowCount));
      const __m256i v1 = _mm256_and_si256(_mm256_unpackhi_epi64(evens, odds), lowBytes(_mm256_sub_epi64(n, lowCount)));
      // ShortKeptBytesWellFormed on the four at once, as in the AVX-512 kernel:
      // byte j of word k at bit 8k + j of the first bytes or of the second.
      const auto c3First = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v0, c3)));
      const auto c3Second = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v1, c3)));
      const auto highFirst = static_cast<std::uint32_t>(_mm256_movemask_epi8(v0));
      const auto highSecond = static_cast<std::uint32_t>(_mm256_movemask_epi8(v1));
      const std::uint32_t wrong = (((c3First << 1) & ~kLaneByte0) ^ (highFirst & ~c3First)) |
                                  ((((c3Second << 1) & ~kLaneByte0) | ((c3First >> 7) & kLaneByte0)) ^
                                   (highSecond & ~c3Second)) |
                                  (c3Second & kLaneByte7);
      const bool long_ = _mm256_movemask_epi8(_mm256_cmpgt_epi64(n, sixteen)) != 0;
      if (long_ || wrong != 0) [[unlikely]] {
        lists.listed = listed;
        HashRange<TAvx2>(text, ends, i, i + 4, lists);
        listed = lists.listed;
        begin = e3;
        continue;
      }
      // ShortTextHash.
      const __m256i h = times(_mm256_xor_si256(v0, n), kTextHashMul);
      const __m256i both = times(_mm256_xor_si256(rotateLeft27(h), v1), kTextHashMul);
      __m256i hash = _mm256_blendv_epi8(h, both, _mm256_cmpgt_epi64(n, eight));
      hash = _mm256_xor_si256(hash, _mm256_srli_epi64(hash, 31));
      hash = times(hash, kTextHashFinishMul);
      hash = _mm256_xor_si256(hash, _mm256_srli_epi64(hash, 32));
      // Each hash beside its place.
      const __m256i place = _mm256_or_si256(start, _mm256_slli_epi64(n, 32));
      const __m256i low = _mm256_unpacklo_epi64(hash, place), high = _mm256_unpackhi_epi64(hash, place);
      auto* const numbers = reinterpret_cast<__m256i*>(placed + listed);
      _mm256_storeu_si256(numbers, _mm256_permute2x128_si256(low, high, 0x20));
      _mm256_storeu_si256(numbers + 1, _mm256_permute2x128_si256(low, high, 0x31));
      listed += 4;
      begin = e3;
    }
    lists.listed = listed;
    return i;
  }
};

}  // namespace

extern const TFilterKernels kAvx2FilterKernels = KernelsOf<TAvx2>();

}  // namespace contaparole
