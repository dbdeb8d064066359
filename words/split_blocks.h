#pragma once

#include <functional>

#include "both_cores.h"
#include "line_filter.h"
#include "pair_counter.h"
#include "word_file.h"
#include "word_source.h"

namespace contaparole {

// ReadWordBlocks's loop for a file whose data is all there (a regular file),
// on both cores: it reads kSplitRead bytes at a time, cuts them at the first
// line end past the calling thread's share, and filters (and hashes) the
// first part here and the second on `second`, both at once; the second starts
// after a line end, so it needs nothing of the first.  Meanwhile the calling
// thread also reads the next block, so its share (2 % to 98 %) follows how
// long each thread took the last time (TShareOfRead).  With `pairs`, the two
// parts of a read go to pairs->Begin where it takes them, and are counted
// (pairs->Count on both threads) beside the filtering of the next read, in
// the other pair of filters.  hand(filter), pairs->Begin and tell()
// run on the calling thread in the order the loop on one thread calls hand
// and tell (a read without a line end past the cut, or of fewer than
// `leastSplit` bytes, is filtered here, whole); a read made ahead counts in
// the progress, and its error comes out, only where that loop would have
// read, after the words taken before it are counted.  What the second thread
// throws comes out here, once both threads are done.
// Returns false, having read nothing, when `second` cannot start.
// Memory: two filters (four with `pairs`) and two buffers of a read.
// A read: small enough that each part's words, hashes and lists stay in the
// cache of the core that filters them until both cores count them, and that
// the four filters take little memory: 256 KiB made the load of many
// repeated words about 4 % faster, but the peak 2 MB higher, which the Zipf
// file's peak, close to half the file, cannot spare.
inline constexpr std::size_t kSplitRead = 128 << 10;
// Below this a read is filtered whole: two threads would not pay.
inline constexpr std::size_t kLeastSplit = 64 << 10;

bool ReadBlocksSplit(const TWordSource& source, bool hashing, std::size_t leastSplit, TSecondHand& second,
                     TLoadProgress& progress, const std::function<void(const TLineFilter&)>& hand,
                     const std::function<void()>& tell, TPairCounter* pairs = nullptr);

}  // namespace contaparole
