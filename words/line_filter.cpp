#include "line_filter.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CONTAPAROLE_WIDE_LINES 1
#endif

#include "text_hash.h"

namespace contaparole {

namespace {

// A bit for each of the 16 bytes at p that is not one of a-z.  SSE2, which
// every x86-64 has; elsewhere byte by byte.
unsigned notLowercase16(const unsigned char* p) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // a-z moved to -128..-103: one signed comparison finds everything else.
  const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(moved, _mm_set1_epi8(-128 + 25))));
#else
  unsigned bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<unsigned>(p[i] < 'a' || p[i] > 'z') << i;
  return bits;
#endif
}

bool CpuHasWideLines() {
#if defined(CONTAPAROLE_WIDE_LINES)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512vpopcntdq") &&
         __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

std::atomic<bool> gWideLines{CpuHasWideLines()};

}  // namespace

bool TLineFilter::WideLines() { return gWideLines.load(std::memory_order_relaxed); }

void TLineFilter::SetWideLines(bool on) {
  gWideLines.store(on && CpuHasWideLines(), std::memory_order_relaxed);
}

#if defined(CONTAPAROLE_WIDE_LINES)
#define CONTAPAROLE_WIDE_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi2,avx512vpopcntdq,bmi,bmi2,popcnt")))

namespace {

// A bit for each of the 64 bytes that is `byte`.
CONTAPAROLE_WIDE_TARGET inline std::uint64_t same(__m512i v, int byte) {
  return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(byte)));
}

// The low `count` bytes of each lane set, count <= 8 (a shift by 64 gives 0).
CONTAPAROLE_WIDE_TARGET inline __m512i lowBytes(__m512i count) {
  const __m512i bitsOff = _mm512_sub_epi64(_mm512_set1_epi64(64), _mm512_slli_epi64(count, 3));
  return _mm512_srlv_epi64(_mm512_set1_epi64(-1), bitsOff);
}

// Lists the words of lanes `in` at `to`, in lane order, as placed words:
// each a hash, then its begin and size in one number (`place`).  All eight
// places are written.  Returns how many are listed.
CONTAPAROLE_WIDE_TARGET inline unsigned listPlaced(__mmask8 in, __m512i hash, __m512i place, TPlacedWord* to) {
  const __m512i hashes = _mm512_maskz_compress_epi64(in, hash);
  const __m512i places = _mm512_maskz_compress_epi64(in, place);
  // Each hash beside its place: the first four words, then the last four.
  auto* const numbers = reinterpret_cast<__m512i*>(to);
  _mm512_storeu_si512(numbers,
                      _mm512_permutex2var_epi64(hashes, _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11), places));
  _mm512_storeu_si512(numbers + 1,
                      _mm512_permutex2var_epi64(hashes, _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15), places));
  return static_cast<unsigned>(__builtin_popcount(in));
}

}  // namespace

// GCC 12's AVX-512 intrinsics pass an undefined vector where every lane is
// written, which it then warns of (GCC bug 105593).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
// Whole lines from p (a line start), 64 bytes at a time, for as long as a
// chunk holds no byte 26 and no CR but right before an LF (a CR there is
// part of the line end and, not being kept, needs nothing).  The chunk's
// kept bytes are compressed to the output in one go; each LF in it ends a
// word, and the ends are found and written eight at a time, without a
// branch per word.  Returns the start of the first line not completed, with
// w back at its first output byte, for the per-line code to go on from.
CONTAPAROLE_WIDE_TARGET
const unsigned char* TLineFilter::wideLines(const unsigned char* p, const unsigned char* end,
                                            std::size_t& w) {
  char* const out = buffer_.data();
  const __m512i byteIndex = _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
                                            45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28,
                                            27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10,
                                            9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i lanes = _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i one = _mm512_set1_epi64(1);
  const __m512i highFlag = _mm512_set1_epi64(static_cast<long long>(kHighFlag));
  const unsigned char* lineIn = p;  // where the line that goes on starts
  std::size_t lineOut = w;           // and its first output byte
  bool high = false;                 // whether it keeps a byte >= 0x80 so far
  while (end - p >= 64) {
    const __m512i v = _mm512_loadu_si512(p);
    const std::uint64_t lf = same(v, '\n');
    const std::uint64_t crBeforeLf = lf >> 1 | (end - p > 64 && p[64] == '\n' ? std::uint64_t{1} << 63 : 0);
    if ((same(v, 26) | (same(v, '\r') & ~crBeforeLf)) != 0) break;
    const std::uint64_t lower =
        _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8('a')), _mm512_set1_epi8(25));
    const std::uint64_t highKept = same(v, 0xC3) | same(v, 0xA0) | same(v, 0xA8) | same(v, 0xA9) |
                                   same(v, 0xAC) | same(v, 0xB2) | same(v, 0xB9);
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
      std::uint64_t* const at = ends_.get() + words_;
      __m512i highBelowLast = _mm512_setzero_si512();  // in lane 7: below the last LF of the group before
      for (unsigned g = 0; g < count; g += 8) {
        const __m512i place = _mm512_cvtepu8_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + g)));
        const __m512i below = _mm512_sub_epi64(_mm512_sllv_epi64(one, place), one);
        const __m512i highBelow = _mm512_popcnt_epi64(_mm512_and_si512(_mm512_set1_epi64(highThere), below));
        auto holdsHigh = static_cast<unsigned>(
            _mm512_cmpneq_epi64_mask(highBelow, _mm512_alignr_epi64(highBelow, highBelowLast, 7)));
        if (g == 0 && high) holdsHigh |= 1;
        const __m512i end = _mm512_add_epi64(_mm512_set1_epi64(static_cast<long long>(w)),
                                             _mm512_sub_epi64(place, _mm512_add_epi64(lanes, _mm512_set1_epi64(g))));
        const auto inGroup = static_cast<__mmask8>(count - g >= 8 ? 0xFF : (1u << (count - g)) - 1);
        _mm512_mask_storeu_epi64(at + g, inGroup,
                                 _mm512_mask_or_epi64(end, static_cast<__mmask8>(holdsHigh), end, highFlag));
        highBelowLast = highBelow;
      }
      words_ += count;
      const unsigned lastEnd = q[count - 1];
      high = (static_cast<std::uint64_t>(highThere) >> lastEnd) != 0;
      const unsigned lastLf = 63 - static_cast<unsigned>(__builtin_clzll(lf));
      lineIn = p + lastLf + 1;
      lineOut = w + lastEnd + 1 - count;
    }
    w += static_cast<std::size_t>(__builtin_popcountll(kept));
    p += 64;
  }
  if (words_ > 0) lineBegin_ = ends_[words_ - 1] & kEndMask;
  w = lineOut;
  return lineIn;
}

// hashRange for eight words at a time, as long as eight are left: the same
// hashes, checks and lists.  A group with a word longer than 16 bytes goes
// word by word.  Returns the first word not done.
CONTAPAROLE_WIDE_TARGET
std::size_t TLineFilter::wideHashes(std::size_t* listedOut) {
  // In locals, which the lists' stores cannot change.
  std::size_t listed[2] = {listedOut[0], listedOut[1]};
  TPlacedWord* const zero = placed_[0].get();
  TPlacedWord* const one = placed_[1].get();
  const char* const text = buffer_.data();
  const std::uint64_t* const ends = ends_.get();
  const std::size_t words = words_;
  const __m512i endMask = _mm512_set1_epi64(static_cast<long long>(kEndMask));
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
    const std::size_t next = ends[i + 7] & kEndMask;
    if (_mm512_cmpgt_epu64_mask(n, _mm512_set1_epi64(16)) != 0) {
      hashRange(i, i + 8, listed);
      begin = next;
      continue;
    }
    // The 16 bytes from each word's start, loaded one word at a time (a
    // gather of eight costs several times as much), then split into their
    // first and second 8 bytes, zero past its end.
    const auto bytesAt = [&](std::size_t k) {
      const std::size_t from = k == 0 ? begin : ends[i + k - 1] & kEndMask;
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
    // shortKeptBytesWellFormed on the eight words at once: a bit per byte,
    // byte j of word k at bit 8k + j of the first bytes (j < 8) or of the
    // second; each 0xC3 is followed by a byte >= 0x80 that is not 0xC3, and
    // each such byte follows a 0xC3, within the word.
    const std::uint64_t c3First = _mm512_cmpeq_epi8_mask(v0, _mm512_set1_epi8(static_cast<char>(0xC3)));
    const std::uint64_t c3Second = _mm512_cmpeq_epi8_mask(v1, _mm512_set1_epi8(static_cast<char>(0xC3)));
    const std::uint64_t highFirst = _mm512_movepi8_mask(v0), highSecond = _mm512_movepi8_mask(v1);
    const std::uint64_t wrongFirst = ((c3First << 1) & ~kLaneByte0) ^ (highFirst & ~c3First);
    const std::uint64_t wrongSecond =
        (((c3Second << 1) & ~kLaneByte0) | ((c3First >> 7) & kLaneByte0)) ^ (highSecond & ~c3Second);
    const std::uint64_t wrong = wrongFirst | wrongSecond | (c3Second & kLaneByte7);  // 0xC3 as 16th byte
    const __mmask8 bad = _mm512_test_epi64_mask(_mm512_movm_epi8(wrong), _mm512_movm_epi8(wrong));
    // The lists: each part's words, the malformed ones.
    const __mmask8 inOne = _mm512_movepi64_mask(hash) & static_cast<__mmask8>(~bad);
    const __mmask8 inZero = static_cast<__mmask8>(~bad & ~inOne);
    const __m512i place = _mm512_or_si512(start, _mm512_slli_epi64(n, 32));
    listed[0] += listPlaced(inZero, hash, place, zero + listed[0]);
    listed[1] += listPlaced(inOne, hash, place, one + listed[1]);
    for (unsigned b = bad; b != 0; b &= b - 1) [[unlikely]]
      malformed_.push_back(static_cast<std::uint32_t>(i + static_cast<std::size_t>(__builtin_ctz(b))));
    begin = next;
  }
  listedOut[0] = listed[0];
  listedOut[1] = listed[1];
  return i;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#else
const unsigned char* TLineFilter::wideLines(const unsigned char* p, const unsigned char*, std::size_t&) {
  return p;
}
std::size_t TLineFilter::wideHashes(std::size_t*) { return 0; }
#endif

TLineFilter::TLineFilter(bool hashing) : hashing_(hashing) {
  for (const char c : CARATTERI_VALIDI) {
    const auto b = static_cast<unsigned char>(c);
    class_[b] = b >= 0x80 ? kKept | kHigh : kKept;
  }
  for (const int c : {13, 26}) class_[c] = kSpecial;
}

// The words of the last block have been handed on: the open line moves to
// the front of the buffer.
void TLineFilter::dropHandedWords() {
  if (words_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + lineBegin_, lineEnd_ - lineBegin_);
    lineEnd_ -= lineBegin_;
    lineBegin_ = 0;
  }
  forgetWords();
}

namespace {

// kLowBytes[n] keeps the low n bytes of a 64-bit number (n <= 8).
constexpr std::uint64_t kLowBytes[9] = {0,
                                        0xFF,
                                        0xFFFF,
                                        0xFFFFFF,
                                        0xFFFFFFFF,
                                        0xFFFFFFFFFF,
                                        0xFFFFFFFFFFFF,
                                        0xFFFFFFFFFFFFFF,
                                        ~std::uint64_t{0}};

}  // namespace

// Each 0xC3 followed by a byte >= 0x80 and each such byte that is not 0xC3
// following one: the second bytes lie where the 0xC3s are, moved on by one.
// A bit per byte from two SSE2 comparisons.
bool TLineFilter::shortKeptBytesWellFormed(const char* p, std::size_t n) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const unsigned inWord = (1u << n) - 1;
  const __m128i isC3 = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xC3)));
  const unsigned c3 = static_cast<unsigned>(_mm_movemask_epi8(isC3)) & inWord;
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes)) & inWord;
  return c3 << 1 == (high & ~c3);
#else
  return keptBytesWellFormed({p, n});
#endif
}

// The hash of the word of n bytes at p, with 16 readable, and whether its
// kept bytes are malformed.  Most words are at most 16 bytes: those are
// hashed from two loads, without a branch on their length (it would be
// mispredicted often, as lengths vary from word to word), and checked in one
// go.
[[gnu::always_inline]] inline std::uint64_t TLineFilter::hashOf(const char* p, std::size_t n, bool high,
                                                                bool& bad) {
  if (n > 16) {
    bad = high && !keptBytesWellFormed({p, n});
    return HashText({p, n}, true);
  }
  std::uint64_t v0, v1;
  std::memcpy(&v0, p, 8);
  std::memcpy(&v1, p + 8, 8);
  v0 &= kLowBytes[std::min<std::size_t>(n, 8)];
  v1 &= kLowBytes[std::max<std::size_t>(n, 8) - 8];
  bad = high && !shortKeptBytesWellFormed(p, n);
  return ShortTextHash(v0, v1, n);
}

// Hashes words i up to, not including, `to` and lists each in its part
// (after the `listed` words there) or as malformed.
[[gnu::always_inline]] inline void TLineFilter::hashRange(std::size_t i, std::size_t to, std::size_t* listed) {
  TPlacedWord* const zero = placed_[0].get();
  TPlacedWord* const one = placed_[1].get();
  const char* const text = buffer_.data();
  const std::uint64_t* const ends = ends_.get();
  std::size_t begin = i == 0 ? 0 : ends[i - 1] & kEndMask;
  for (; i < to; ++i) {
    const std::uint64_t end = ends[i];
    const std::size_t size = (end & kEndMask) - begin;
    bool bad;
    const std::uint64_t hash = hashOf(text + begin, size, (end & kHighFlag) != 0, bad);
    // Written to both lists, kept in one: no branch on the hash's bit.
    const std::size_t good = bad ? 0 : 1;
    const std::size_t inOne = (hash >> 63) & good;
    const TPlacedWord word{hash, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(size)};
    zero[listed[0]] = word;
    one[listed[1]] = word;
    begin = end & kEndMask;
    listed[0] += good - inOne;
    listed[1] += inOne;
    if (bad) [[unlikely]]
      malformed_.push_back(static_cast<std::uint32_t>(i));
  }
}

void TLineFilter::hashWords() {
  // A list places a word in 32 bits.
  if (!hashing_ || lineBegin_ > UINT32_MAX) return;
  if (placedRoom_ < words_) roomForLists(std::max(words_, 2 * placedRoom_));
  assert(!hashed_ && partWords_[0] == 0 && partWords_[1] == 0 && malformed_.empty() &&
         "the lists went with the last words");
  hashed_ = true;
  hashRange(WideLines() ? wideHashes(partWords_) : 0, words_, partWords_);
}

// Room for n words in each list; the words listed so far are lost.  Both
// lists or neither: a failed allocation leaves the room as it was.
void TLineFilter::roomForLists(std::size_t n) {
  std::unique_ptr<TPlacedWord[]> zero(new TPlacedWord[n]), one(new TPlacedWord[n]);  // left uninitialised
  placed_[0] = std::move(zero);
  placed_[1] = std::move(one);
  placedRoom_ = n;
}

void TLineFilter::emit(std::size_t end) {
  ends_[words_++] = end | (lineHigh_ ? kHighFlag : 0);
  lineBegin_ = end;
  lineHigh_ = false;
  lineOpen_ = false;
}

// The rules byte by byte, for a line that holds a CR or byte 26: from p up to
// and including the LF at `stop` (when stop < end).  Returns where to go on.
const unsigned char* TLineFilter::slowLine(const unsigned char* p, const unsigned char* stop,
                                           const unsigned char* end, std::size_t& w) {
  char* const out = buffer_.data();
  while (p < stop) {
    const unsigned char b = *p++;
    const unsigned char c = class_[b];
    if (!(c & kSpecial)) {
      out[w] = static_cast<char>(b);
      w += c & kKept;
      lineHigh_ |= (c & kHigh) != 0;
      lineOpen_ = true;
    } else if (b == '\r') {
      emit(w);
      if (p == end) {
        afterCr_ = true;
        return end;
      }
      if (*p == '\n') return p + 1;  // p == stop: CR LF is one end
    } else {  // byte 26
      if (lineOpen_) emit(w);
      ended_ = true;
      return end;
    }
  }
  if (stop == end) return end;
  emit(w);
  return stop + 1;
}

void TLineFilter::FeedBlock(const char* data, std::size_t size) {
  dropHandedWords();
  if (ended_ || size == 0) {
    hashWords();  // no words, all listed
    return;
  }
  // Every line end takes a byte of the block; every kept byte takes one; a
  // copy of 16 bytes may write 16 past the last, a compress 64.
  if (buffer_.size() < lineEnd_ + size + 64) buffer_.resize(lineEnd_ + size + 64);
  roomForEnds(size);

  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const auto* const end = p + size;
  if (afterCr_) {
    afterCr_ = false;
    if (*p == '\n') ++p;
  }
  char* const out = buffer_.data();
  std::size_t w = lineEnd_;
  const bool wide = WideLines();
  bool atLineStart = !lineOpen_;
  while (p < end) {
    if (wide && atLineStart && end - p >= 64) {
      p = wideLines(p, end, w);
      if (p == end) break;
    }
    atLineStart = true;
    const auto* const lf = static_cast<const unsigned char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const unsigned char* const stop = lf ? lf : end;
    // A CR right before the LF is part of the line end, not of the line.
    const unsigned char* const body = lf && lf > p && lf[-1] == '\r' ? lf - 1 : stop;
    // Runs of plain lowercase letters, the bulk of a word file, are copied
    // 16 bytes at a time.  Every other byte is written; only a kept one
    // moves the end on.
    const std::size_t lineStart = w;
    unsigned char seen = 0;
    const unsigned char* q = p;
    while (body - q >= 16) {
      const unsigned notLower = notLowercase16(q);
      if (notLower != 0) break;
      std::memcpy(out + w, q, 16);
      w += 16;
      q += 16;
    }
    // A shorter rest is tested 16 bytes at a time too, as long as those lie
    // inside the block; the bytes past the line are written but not kept.
    if (q < body && body - q < 16 && end - q >= 16) {
      const std::size_t rest = static_cast<std::size_t>(body - q);
      if ((notLowercase16(q) & ((1u << rest) - 1)) == 0) {
        std::memcpy(out + w, q, 16);
        w += rest;
        q = body;
      }
    }
    for (; q < body; ++q) {
      const unsigned char c = class_[*q];
      out[w] = static_cast<char>(*q);
      w += c & kKept;
      seen |= c;
    }
    if (seen & kSpecial) {
      w = lineStart;
      p = slowLine(p, stop, end, w);
      if (ended_) break;
      continue;
    }
    lineHigh_ |= (seen & kHigh) != 0;
    if (!lf) {
      lineOpen_ |= stop > p;
      break;
    }
    emit(w);
    p = lf + 1;
  }
  lineEnd_ = w;
  hashWords();
}

void TLineFilter::Reserve(std::size_t blockSize) {
  // What FeedBlock asks: room for a compress of 64 bytes past the last.
  if (buffer_.size() < kOpenLineRoom + blockSize + 64) buffer_.resize(kOpenLineRoom + blockSize + 64);
  roomForEnds(blockSize);
  // Address space only: the lists take pages as words come.  The malformed
  // list holds at most a word per byte of a block: reserved here, it never
  // allocates on the thread that filters.
  if (hashing_) {
    if (placedRoom_ < blockSize) roomForLists(blockSize);
    malformed_.reserve(blockSize);
  }
}

void TLineFilter::StartAfterLineEnd() {
  roomForEnds(1);  // FinishBlock may end the open line next
  forgetWords();
  lineBegin_ = lineEnd_ = 0;
  lineHigh_ = lineOpen_ = afterCr_ = ended_ = false;
}

void TLineFilter::ContinueFrom(const TLineFilter& previous) {
  const std::size_t open = previous.lineEnd_ - previous.lineBegin_;
  // Room to read past the words, as FeedBlock leaves.
  if (buffer_.size() < open + 64) buffer_.resize(open + 64);
  roomForEnds(1);  // FinishBlock may end the open line next
  if (open > 0) std::memcpy(buffer_.data(), previous.buffer_.data() + previous.lineBegin_, open);
  forgetWords();
  lineBegin_ = 0;
  lineEnd_ = open;
  lineHigh_ = previous.lineHigh_;
  lineOpen_ = previous.lineOpen_;
  afterCr_ = previous.afterCr_;
  ended_ = previous.ended_;
}

void TLineFilter::FinishBlock() {
  dropHandedWords();
  if (lineOpen_ && !ended_) emit(lineEnd_);
  ended_ = true;
  hashWords();
}

}  // namespace contaparole
