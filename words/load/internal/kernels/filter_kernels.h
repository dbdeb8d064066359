#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu_tier.h"
#include "placed_word.h"

namespace contaparole {

// What a filter's kernels read and write of it, as plain memory: the kernels
// of each CPU tier are compiled apart with that tier's instructions, and
// share no code with the rest of the program, so that no function compiled
// for a wide tier can end up called on a CPU without it.
struct TFilterCore {
  // Per byte: bit 0 kept, bit 1 CR or 26, bit 2 kept and >= 0x80.
  enum : unsigned char { kKept = 1, kSpecial = 2, kHigh = 4 };
  static constexpr std::uint64_t kHighFlag = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kEndMask = kHighFlag - 1;

  const unsigned char* classes;  // 256 entries
  char* out;                     // the words one after the other, then the open line
  std::uint64_t* ends;           // where each word ends in `out`, | kHighFlag when it holds a byte >= 0x80
  std::size_t words = 0;
  std::size_t lineBegin = 0;  // where the open line starts in `out`
  std::size_t lineEnd = 0;    // and where its kept bytes end
  bool lineHigh = false;
  bool lineOpen = false;
  bool afterCr = false;
  bool ended = false;
};

// Where a hashing filter lists its words: the well-formed ones with their
// HashText, placed, in order (room for every word, and eight may be written
// at once past the last listed as long as they lie within that room), and
// the indices of the malformed ones.
struct THashLists {
  TPlacedWord* placed;
  std::size_t listed = 0;
  std::uint32_t* malformed;
  std::size_t malformedCount = 0;
};

struct TFilterKernels {
  // Filters the block [p, end) into `core`, going on from its open line:
  // out has room for its kept bytes past lineEnd and 64 more, ends for a word
  // per byte.  Stops at byte 26 (core.ended).
  void (*feed)(TFilterCore& core, const unsigned char* p, const unsigned char* end);
  // Hashes the `words` words of `text` whose ends `ends` tells (16 bytes
  // readable from each start, 8 past each end) and lists them.
  void (*hash)(const char* text, const std::uint64_t* ends, std::size_t words, THashLists& lists);
};

// The kernels of `tier`, or of the widest tier below it that this build has.
const TFilterKernels& FilterKernels(TCpuTier tier);

}  // namespace contaparole
