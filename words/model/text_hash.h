#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace contaparole {

// kLowBytes[n] keeps the low n bytes of a 64-bit number (n <= 8).  Data
// only, so that the kernels compiled for wider CPUs may share it.
inline constexpr std::uint64_t kLowBytes[9] = {0,
                                               0xFF,
                                               0xFFFF,
                                               0xFFFFFF,
                                               0xFFFFFFFF,
                                               0xFFFFFFFFFF,
                                               0xFFFFFFFFFFFF,
                                               0xFFFFFFFFFFFFFF,
                                               ~std::uint64_t{0}};

inline constexpr std::uint64_t kTextHashMul = 0x9E3779B97F4A7C15ull;
inline constexpr std::uint64_t kTextHashFinishMul = 0xD6E8FEB86659FD93ull;

[[gnu::always_inline]] inline std::uint64_t FinishTextHash(std::uint64_t h) {
  h ^= h >> 31;
  h *= kTextHashFinishMul;
  return h ^ h >> 32;
}

// HashText of a text of n <= 16 bytes given as two little-endian numbers,
// zero past its end: no branch on n.
[[gnu::always_inline]] inline std::uint64_t ShortTextHash(std::uint64_t first, std::uint64_t second, std::size_t n) {
  const std::uint64_t h = (first ^ n) * kTextHashMul;
  const std::uint64_t both = (((h << 27) | (h >> 37)) ^ second) * kTextHashMul;
  // A mask, not a choice: lengths vary word by word, and a branch on them
  // would be mispredicted often.
  const std::uint64_t longer = std::uint64_t{0} - static_cast<std::uint64_t>(n > 8);
  return FinishTextHash((both & longer) | (h & ~longer));
}

// Up to 8 bytes as a little-endian number, zero-padded; with `padded`, 8
// may be read.
[[gnu::always_inline]] inline std::uint64_t LoadTextBytes(const char* p, std::size_t n, bool padded) {
  std::uint64_t v = 0;
  if (n >= 8 || padded) {
    std::memcpy(&v, p, 8);
    if (n < 8) v &= kLowBytes[n];
  } else if (n > 0) {
    std::memcpy(&v, p, n);
  }
  return v;
}

// The hash that texts are counted and found by, here so that a filter can
// hash a block's words inline while their bytes are at hand.  Always inline:
// the filter's kernels, compiled for wider CPUs, must not leave a copy of it
// that the rest of the program could call.  With `padded`, 8 readable bytes
// after the end of the text, so that its last bytes are read 8 at once and
// masked.
[[gnu::always_inline]] inline std::uint64_t HashText(std::string_view text, bool padded) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::uint64_t h = (LoadTextBytes(p, n, padded) ^ n) * kTextHashMul;
  for (std::size_t at = 8; at < n; at += 8) {
    h = ((h << 27) | (h >> 37)) ^ LoadTextBytes(p + at, n - at < 8 ? n - at : 8, padded);
    h *= kTextHashMul;
  }
  return FinishTextHash(h);
}

}  // namespace contaparole
