#pragma once

#include <functional>

#include "line_filter.h"
#include "word_file.h"
#include "word_source.h"

namespace contaparole {

// ReadWordBlocks's loop with the reading and filtering (and the hashing,
// with `hashing`) on a thread of its own, at most a block ahead: two filters
// are fed in turn, so one is filled while the calling thread hands the
// other's words on.  hand(filter) and
// tell() run on the calling thread, in the order the loop on one thread
// calls them; tell() also every kWaitMs while no block comes.  When tell or
// hand throws, the thread is stopped (within kWaitMs even while it waits for
// a slow writer) and joined before the exception goes on; what the thread
// throws is thrown here after the blocks read before it.
// Returns false, having read nothing, when no thread can be started.
// Memory: two filters (each 8 bytes per byte of a block for its line ends,
// 2 MiB, the block's kept bytes and the lists), one block and the thread's
// 512 KiB stack: about 3 MiB more than the loop on one thread.
bool ReadBlocksAhead(const TWordSource& source, bool hashing, TLoadProgress& progress,
                     const std::function<void(const TLineFilter&)>& hand, const std::function<void()>& tell);

}  // namespace contaparole
