#pragma once

#include <stop_token>
#include <vector>

#include "tallied_texts.h"
#include "text_pool.h"
#include "word_entries.h"
#include "workers.h"

namespace contaparole {

// The keyed texts of every part in list order, as entries (text, copies):
// dealt into 256 buckets by the top byte of their key, each bucket then
// sorted on a worker of its own, by key with a radix sort and by CompareTexts
// (through `pool`, which must read every id) within a run of equal keys.
// Takes the parts' memory as it goes.  Throws TStopped, std::bad_alloc.
// Memory: 16 bytes per text while sorting, 8 after.
TSharedEntries SortedEntries(std::vector<TKeyedTexts>& parts, const TTextPool& pool, TWorkers& workers,
                             std::stop_token stop);

}  // namespace contaparole
