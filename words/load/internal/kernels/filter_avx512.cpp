// The filter's kernels for AVX-512 (F, BW, DQ, VL, VBMI2, VPOPCNTDQ), with
// BMI2: whole lines 64 bytes at a time, words hashed eight at a time.
#include <immintrin.h>

#include "filter_loop.h"

namespace contaparole {
namespace {

// GCC 12's AVX-512 intrinsics pass an undefined vector where every lane is
// written, which it then warns of (GCC bug 105593).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

// A bit for each of the 64 bytes that is `byte`.
inline std::uint64_t same(__m512i v, int byte) { return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(byte))); }

// The low `count` bytes of each lane set, count <= 8 (a shift by 64 gives 0).
inline __m512i lowBytes(__m512i count) {
  const __m512i bitsOff = _mm512_sub_epi64(_mm512_set1_epi64(64), _mm512_slli_epi64(count, 3));
  return _mm512_srlv_epi64(_mm512_set1_epi64(-1), bitsOff);
}

struct TAvx512 {
  static constexpr std::size_t kRun = 32;
  static std::uint64_t NotLowercase(const unsigned char* p) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return ~static_cast<std::uint64_t>(_mm256_cmple_epu8_mask(_mm256_sub_epi8(bytes, _mm256_set1_epi8('a')),
                                                              _mm256_set1_epi8(25))) &
           0xFFFFFFFFull;
  }
  static bool ShortKeptBytesWellFormed(const char* p, std::size_t n) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned inWord = (1u << n) - 1;
    const unsigned c3 = static_cast<unsigned>(_mm_cmpeq_epi8_mask(bytes, _mm_set1_epi8(static_cast<char>(0xC3)))) & inWord;
    const unsigned high = static_cast<unsigned>(_mm_movepi8_mask(bytes)) & inWord;
    return c3 << 1 == (high & ~c3);
  }

  // Whole lines from p (a line start), 64 bytes at a time, for as long as a
  // chunk holds no byte 26 and no CR but right before an LF (a CR there is
  // part of the line end and, not being kept, needs nothing).  The chunk's
  // kept bytes are compressed to the output in one go; each LF in it ends a
  // word, and the ends are found and written eight at a time, without a
  // branch per word.  Returns the start of the first line not completed,
  // with w back at its first output byte, for the per-line code to go on.
  static constexpr bool kWholeLines = true;
  static const unsigned char* WholeLines(TCore& c, const unsigned char* p, const unsigned char* end, std::size_t& w) {
    char* const out = c.out;
    const __m512i byteIndex =
        _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40,
                        39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                        15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i lanes = _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i highFlag = _mm512_set1_epi64(static_cast<long long>(TCore::kHighFlag));
    const unsigned char* lineIn = p;  // where the line that goes on starts
    std::size_t lineOut = w;           // and its first output byte
    bool high = false;                 // whether it keeps a byte >= 0x80 so far
    std::size_t words = c.words;
    while (end - p >= 64) {
      const __m512i v = _mm512_loadu_si512(p);
      const std::uint64_t lf = same(v, '\n');
      const std::uint64_t crBeforeLf = lf >> 1 | (end - p > 64 && p[64] == '\n' ? std::uint64_t{1} << 63 : 0);
      if ((same(v, 26) | (same(v, '\r') & ~crBeforeLf)) != 0) break;
      const std::uint64_t lower = _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8('a')), _mm512_set1_epi8(25));
      const std::uint64_t highKept = same(v, 0xC3) | same(v, 0xA0) | same(v, 0xA8) | same(v, 0xA9) | same(v, 0xAC) |
                                     same(v, 0xB2) | same(v, 0xB9);
      const std::uint64_t kept = lower | highKept;
      _mm512_storeu_si512(out + w, _mm512_maskz_compress_epi8(kept, v));
      if (lf == 0) {
        high |= highKept != 0;
      } else {
        // The kept bytes with the LFs among them: the j-th LF lies there at
        // q[j], after j LFs, so its word ends at w + q[j] - j in the output,
        // and holds a byte >= 0x80 when such a byte lies between q[j-1] and
        // q[j], that is when fewer of them lie below q[j-1] than below q[j].
        const __m512i withEnds = _mm512_maskz_compress_epi8(kept | lf, v);
        const auto highThere = static_cast<long long>(_mm512_movepi8_mask(withEnds));
        alignas(64) unsigned char q[64];
        _mm512_store_si512(q, _mm512_maskz_compress_epi8(same(withEnds, '\n'), byteIndex));
        const auto count = static_cast<unsigned>(__builtin_popcountll(lf));
        std::uint64_t* const at = c.ends + words;
        __m512i highBelowLast = _mm512_setzero_si512();  // in lane 7: below the last LF of the group before
        for (unsigned g = 0; g < count; g += 8) {
          const __m512i place = _mm512_cvtepu8_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + g)));
          const __m512i below = _mm512_sub_epi64(_mm512_sllv_epi64(one, place), one);
          const __m512i highBelow = _mm512_popcnt_epi64(_mm512_and_si512(_mm512_set1_epi64(highThere), below));
          auto holdsHigh = static_cast<unsigned>(
              _mm512_cmpneq_epi64_mask(highBelow, _mm512_alignr_epi64(highBelow, highBelowLast, 7)));
          if (g == 0 && high) holdsHigh |= 1;
          const __m512i wordEnd = _mm512_add_epi64(
              _mm512_set1_epi64(static_cast<long long>(w)),
              _mm512_sub_epi64(place, _mm512_add_epi64(lanes, _mm512_set1_epi64(g))));
          const auto inGroup = static_cast<__mmask8>(count - g >= 8 ? 0xFF : (1u << (count - g)) - 1);
          _mm512_mask_storeu_epi64(at + g, inGroup,
                                   _mm512_mask_or_epi64(wordEnd, static_cast<__mmask8>(holdsHigh), wordEnd, highFlag));
          highBelowLast = highBelow;
        }
        words += count;
        const unsigned lastEnd = q[count - 1];
        high = (static_cast<std::uint64_t>(highThere) >> lastEnd) != 0;
        const unsigned lastLf = 63 - static_cast<unsigned>(__builtin_clzll(lf));
        lineIn = p + lastLf + 1;
        lineOut = w + lastEnd + 1 - count;
      }
      w += static_cast<std::size_t>(__builtin_popcountll(kept));
      p += 64;
    }
    if (words > c.words) c.lineBegin = c.ends[words - 1] & TCore::kEndMask;
    c.words = words;
    w = lineOut;
    return lineIn;
  }

  // HashRange for eight words at a time, as long as eight are left: the
  // same hashes, checks and lists.  A group with a word longer than 16 bytes
  // goes word by word.  Returns the first word not done.
  static constexpr bool kManyHashes = true;
  static std::size_t HashMany(const char* text, const std::uint64_t* ends, std::size_t words, THashLists& lists) {
    std::size_t listed = lists.listed;  // a local, which the lists' stores cannot change
    TPlacedWord* const placed = lists.placed;
    const __m512i endMask = _mm512_set1_epi64(static_cast<long long>(TCore::kEndMask));
    const __m512i eight = _mm512_set1_epi64(8);
    const __m512i mul = _mm512_set1_epi64(static_cast<long long>(kTextHashMul));
    const __m512i finish = _mm512_set1_epi64(static_cast<long long>(kTextHashFinishMul));
    constexpr std::uint64_t kLaneByte0 = 0x0101010101010101ull, kLaneByte7 = 0x8080808080808080ull;
    std::uint64_t begin = 0;
    std::size_t i = 0;
    for (; i + 8 <= words; i += 8) {
      const __m512i end = _mm512_and_si512(_mm512_loadu_si512(ends + i), endMask);
      const __m512i start = _mm512_alignr_epi64(end, _mm512_set1_epi64(static_cast<long long>(begin)), 7);
      const __m512i n = _mm512_sub_epi64(end, start);
      const std::size_t next = ends[i + 7] & TCore::kEndMask;
      if (_mm512_cmpgt_epu64_mask(n, _mm512_set1_epi64(16)) != 0) {
        lists.listed = listed;
        HashRange<TAvx512>(text, ends, i, i + 8, lists);
        listed = lists.listed;
        begin = next;
        continue;
      }
      // The 16 bytes from each word's start, loaded one word at a time (a
      // gather of eight costs several times as much), then split into their
      // first and second 8 bytes, zero past its end.
      const auto bytesAt = [&](std::size_t k) {
        const std::size_t from = k == 0 ? begin : ends[i + k - 1] & TCore::kEndMask;
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
      };
      const __m512i firstFour = _mm512_inserti64x2(
          _mm512_inserti64x2(_mm512_inserti64x2(_mm512_castsi128_si512(bytesAt(0)), bytesAt(1), 1), bytesAt(2), 2),
          bytesAt(3), 3);
      const __m512i lastFour = _mm512_inserti64x2(
          _mm512_inserti64x2(_mm512_inserti64x2(_mm512_castsi128_si512(bytesAt(4)), bytesAt(5), 1), bytesAt(6), 2),
          bytesAt(7), 3);
      const __m512i lowCount = _mm512_min_epu64(n, eight);
      const __m512i v0 = _mm512_and_si512(
          _mm512_permutex2var_epi64(firstFour, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), lastFour),
          lowBytes(lowCount));
      const __m512i v1 = _mm512_and_si512(
          _mm512_permutex2var_epi64(firstFour, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), lastFour),
          lowBytes(_mm512_sub_epi64(n, lowCount)));
      // ShortTextHash.
      const __m512i h = _mm512_mullo_epi64(_mm512_xor_si512(v0, n), mul);
      const __m512i both = _mm512_mullo_epi64(_mm512_xor_si512(_mm512_rol_epi64(h, 27), v1), mul);
      __m512i hash = _mm512_mask_blend_epi64(_mm512_cmpgt_epu64_mask(n, eight), h, both);
      hash = _mm512_xor_si512(hash, _mm512_srli_epi64(hash, 31));
      hash = _mm512_mullo_epi64(hash, finish);
      hash = _mm512_xor_si512(hash, _mm512_srli_epi64(hash, 32));
      // ShortKeptBytesWellFormed on the eight words at once: a bit per byte,
      // byte j of word k at bit 8k + j of the first bytes (j < 8) or of the
      // second; each 0xC3 is followed by a byte >= 0x80 that is not 0xC3,
      // and each such byte follows a 0xC3, within the word.
      const std::uint64_t c3First = _mm512_cmpeq_epi8_mask(v0, _mm512_set1_epi8(static_cast<char>(0xC3)));
      const std::uint64_t c3Second = _mm512_cmpeq_epi8_mask(v1, _mm512_set1_epi8(static_cast<char>(0xC3)));
      const std::uint64_t highFirst = _mm512_movepi8_mask(v0), highSecond = _mm512_movepi8_mask(v1);
      const std::uint64_t wrongFirst = ((c3First << 1) & ~kLaneByte0) ^ (highFirst & ~c3First);
      const std::uint64_t wrongSecond =
          (((c3Second << 1) & ~kLaneByte0) | ((c3First >> 7) & kLaneByte0)) ^ (highSecond & ~c3Second);
      const std::uint64_t wrong = wrongFirst | wrongSecond | (c3Second & kLaneByte7);  // 0xC3 as 16th byte
      const __mmask8 bad = _mm512_test_epi64_mask(_mm512_movm_epi8(wrong), _mm512_movm_epi8(wrong));
      // The well-formed ones placed, each hash beside its place; all eight
      // places are written.
      const __mmask8 good = static_cast<__mmask8>(~bad);
      const __m512i place = _mm512_or_si512(start, _mm512_slli_epi64(n, 32));
      const __m512i hashes = _mm512_maskz_compress_epi64(good, hash);
      const __m512i places = _mm512_maskz_compress_epi64(good, place);
      auto* const numbers = reinterpret_cast<__m512i*>(placed + listed);
      _mm512_storeu_si512(numbers, _mm512_permutex2var_epi64(hashes, _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11), places));
      _mm512_storeu_si512(numbers + 1,
                          _mm512_permutex2var_epi64(hashes, _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15), places));
      listed += static_cast<std::size_t>(__builtin_popcount(good));
      for (unsigned b = bad; b != 0; b &= b - 1) [[unlikely]]
        lists.malformed[lists.malformedCount++] = static_cast<std::uint32_t>(i + static_cast<std::size_t>(__builtin_ctz(b)));
      begin = next;
    }
    lists.listed = listed;
    return i;
  }
};

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

extern const TFilterKernels kAvx512FilterKernels = KernelsOf<TAvx512>();

}  // namespace contaparole
