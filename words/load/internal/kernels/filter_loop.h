// The filter's loop over lines and its hashing, written once and compiled in
// each tier's file with that tier's `Simd` (see filter_kernels.h).  Included
// only by those files, after every other header, and all of it in an unnamed
// namespace: each tier's file has its own copy, compiled for its tier only.
#pragma once

#include <cstdint>
#include <cstring>

#include "filter_kernels.h"
#include "text_hash.h"

namespace contaparole {
namespace {

using TCore = TFilterCore;

[[gnu::always_inline]] inline std::size_t minOf(std::size_t a, std::size_t b) { return a < b ? a : b; }
[[gnu::always_inline]] inline std::size_t maxOf(std::size_t a, std::size_t b) { return a < b ? b : a; }

// IsWellFormedUtf8 for the bytes a filter keeps: letters, 0xC3 and the
// second bytes of the accented letters (0xA0-0xB9), so that each 0xC3 must be
// followed by one of those and each of those preceded by 0xC3.  Eight bytes
// at a time without a branch, reading up to 8 past the end.
inline bool KeptBytesWellFormed(const char* p, std::size_t n) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
  std::uint64_t bad = 0, carry = 0;  // carry: 0x80 when the last chunk ended in 0xC3
  for (std::size_t at = 0; at < n; at += 8) {
    std::uint64_t v;
    std::memcpy(&v, p + at, 8);
    const std::size_t left = n - at;
    const std::uint64_t valid = left >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * left)) - 1;
    v &= valid;
    const std::uint64_t x = v ^ 0xC3C3C3C3C3C3C3C3ull;
    const std::uint64_t c3 = ~(((x & kLow7) + kLow7) | x | kLow7);  // 0x80 in each byte that is 0xC3
    const std::uint64_t second = v & kHighBits & ~c3;
    const std::uint64_t expected = c3 << 8 | carry;
    bad |= second ^ (expected & valid);
    bad |= expected & ~valid;  // 0xC3 as the last byte
    carry = c3 >> 56;
  }
  return (bad | carry) == 0;
}

[[gnu::always_inline]] inline void Emit(TCore& c, std::size_t end) {
  c.ends[c.words++] = end | (c.lineHigh ? TCore::kHighFlag : 0);
  c.lineBegin = end;
  c.lineHigh = false;
  c.lineOpen = false;
}

// The rules byte by byte, for a line that holds a CR or byte 26: from p up to
// and including the LF at `stop` (when stop < end).  Returns where to go on.
inline const unsigned char* SlowLine(TCore& c, const unsigned char* p, const unsigned char* stop,
                                     const unsigned char* end, std::size_t& w) {
  while (p < stop) {
    const unsigned char b = *p++;
    const unsigned char k = c.classes[b];
    if (!(k & TCore::kSpecial)) {
      c.out[w] = static_cast<char>(b);
      w += k & TCore::kKept;
      c.lineHigh |= (k & TCore::kHigh) != 0;
      c.lineOpen = true;
    } else if (b == '\r') {
      Emit(c, w);
      if (p == end) {
        c.afterCr = true;
        return end;
      }
      if (*p == '\n') return p + 1;  // p == stop: CR LF is one end
    } else {  // byte 26
      if (c.lineOpen) Emit(c, w);
      c.ended = true;
      return end;
    }
  }
  if (stop == end) return end;
  Emit(c, w);
  return stop + 1;
}

// A block split at its LFs with memchr; runs of a-z copied Simd::kRun bytes
// at a time, the other bytes through the byte table without a branch per
// byte; only a line that holds a CR or byte 26 goes by the byte-by-byte
// rules.  Where the tier has it, whole lines go Simd::WholeLines's way first.
template <class Simd>
void FeedLines(TCore& c, const unsigned char* p, const unsigned char* end) {
  constexpr std::size_t kRun = Simd::kRun;
  if (c.afterCr) {
    c.afterCr = false;
    if (p < end && *p == '\n') ++p;
  }
  char* const out = c.out;
  std::size_t w = c.lineEnd;
  bool atLineStart = !c.lineOpen;
  while (p < end) {
    if constexpr (Simd::kWholeLines) {
      if (atLineStart && end - p >= 64) {
        p = Simd::WholeLines(c, p, end, w);
        if (p == end) break;
      }
    }
    atLineStart = true;
    const auto* const lf = static_cast<const unsigned char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const unsigned char* const stop = lf ? lf : end;
    // A CR right before the LF is part of the line end, not of the line.
    const unsigned char* const body = lf && lf > p && lf[-1] == '\r' ? lf - 1 : stop;
    const std::size_t lineStart = w;
    unsigned char seen = 0;
    const unsigned char* q = p;
    while (static_cast<std::size_t>(body - q) >= kRun) {
      if (Simd::NotLowercase(q) != 0) break;
      std::memcpy(out + w, q, kRun);
      w += kRun;
      q += kRun;
    }
    // A shorter rest is tested a run at once too, as long as those bytes lie
    // inside the block; the bytes past the line are written but not kept.
    if (q < body && static_cast<std::size_t>(body - q) < kRun && static_cast<std::size_t>(end - q) >= kRun) {
      const std::size_t rest = static_cast<std::size_t>(body - q);
      if ((Simd::NotLowercase(q) & ((std::uint64_t{1} << rest) - 1)) == 0) {
        std::memcpy(out + w, q, kRun);
        w += rest;
        q = body;
      }
    }
    for (; q < body; ++q) {
      const unsigned char k = c.classes[*q];
      out[w] = static_cast<char>(*q);
      w += k & TCore::kKept;
      seen |= k;
    }
    if (seen & TCore::kSpecial) {
      w = lineStart;
      p = SlowLine(c, p, stop, end, w);
      if (c.ended) break;
      continue;
    }
    c.lineHigh |= (seen & TCore::kHigh) != 0;
    if (!lf) {
      c.lineOpen |= stop > p;
      break;
    }
    Emit(c, w);
    p = lf + 1;
  }
  c.lineEnd = w;
}

// The hash of the word of n bytes at p, with 16 readable, and whether its
// kept bytes are malformed.  Most words are at most 16 bytes: those are
// hashed from two loads, without a branch on their length (lengths vary from
// word to word, so it would be mispredicted often), and checked in one go.
template <class Simd>
[[gnu::always_inline]] inline std::uint64_t HashOf(const char* p, std::size_t n, bool high, bool& bad) {
  if (n > 16) {
    bad = high && !KeptBytesWellFormed(p, n);
    return HashText({p, n}, true);
  }
  std::uint64_t v0, v1;
  std::memcpy(&v0, p, 8);
  std::memcpy(&v1, p + 8, 8);
  v0 &= kLowBytes[minOf(n, 8)];
  v1 &= kLowBytes[maxOf(n, 8) - 8];
  // Checked whatever `high` says, for the same reason.
  bad = high & !Simd::ShortKeptBytesWellFormed(p, n);
  return ShortTextHash(v0, v1, n);
}

// Hashes words i up to, not including, `to`, and lists each as placed or as
// malformed.
template <class Simd>
[[gnu::always_inline]] inline void HashRange(const char* text, const std::uint64_t* ends, std::size_t i,
                                             std::size_t to, THashLists& lists) {
  TPlacedWord* const placed = lists.placed;
  std::size_t listed = lists.listed;
  std::size_t begin = i == 0 ? 0 : ends[i - 1] & TCore::kEndMask;
  for (; i < to; ++i) {
    const std::uint64_t end = ends[i];
    const std::size_t size = (end & TCore::kEndMask) - begin;
    bool bad;
    const std::uint64_t hash = HashOf<Simd>(text + begin, size, (end & TCore::kHighFlag) != 0, bad);
    // Written always, kept when well-formed: no branch on it.
    placed[listed] = TPlacedWord{hash, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(size)};
    listed += bad ? 0 : 1;
    begin = end & TCore::kEndMask;
    if (bad) [[unlikely]]
      lists.malformed[lists.malformedCount++] = static_cast<std::uint32_t>(i);
  }
  lists.listed = listed;
}

template <class Simd>
void HashWords(const char* text, const std::uint64_t* ends, std::size_t words, THashLists& lists) {
  std::size_t i = 0;
  if constexpr (Simd::kManyHashes) i = Simd::HashMany(text, ends, words, lists);
  HashRange<Simd>(text, ends, i, words, lists);
}

template <class Simd>
constexpr TFilterKernels KernelsOf() {
  return {&FeedLines<Simd>, &HashWords<Simd>};
}

}  // namespace
}  // namespace contaparole
