#pragma once

#include "text_pool.h"
#include "workers.h"
#include "word_entries.h"
#include "word_list.h"

namespace contaparole {

// The entries of the count list: one for each entry of `left` (keeping its
// copies: a word left twice gets its count twice), with the copies of that
// item in `middle` as its number, in the count list's order.  Both lists'
// entries are distinct and in list order.
// Plain words (all of a load) are placed by a counting sort on their
// copies: one pass counts, one pass places, each shared out among the
// workers where the words are many; copies from 2^16 on are rare and sorted
// apart.  A count entry among the left items (only a list filled by hand
// holds one) sends them all through the full comparison, on one thread.
// Costs: O(items of both lists); the full comparison O(n log n) more.
TSharedEntries CountListEntries(const TWordList& left, const TWordList& middle, TTextPool& pool, TWorkers& workers);

}  // namespace contaparole
