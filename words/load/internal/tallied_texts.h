#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

#include "big_array.h"
#include "count_table.h"
#include "known_texts.h"
#include "text_segment.h"
#include "workers.h"

namespace contaparole {

struct TTallyScratch;

// A distinct text of a load as the sort takes it.
struct TKeyed {
  std::uint64_t key;  // CollationKey of the text
  TTextId text;
  std::uint32_t copies;
};

// A part's keyed texts.  Large ones come in huge pages: a load of many
// distinct texts writes them all afresh.
using TKeyedTexts = TBigArray<TKeyed>;

// A load's distinct texts, part by part: the workers' counts of each part put
// together (a single table's texts need none of that, and come in one or two
// parts), every text keyed for the sort and given its id, the one it had in
// the pool (`known`) or a new one, whose bytes go into the part's own
// segment.  The new ids follow `firstNewId`, part after part.
struct TTalliedTexts {
  std::vector<TKeyedTexts> keyed;                         // by part
  std::vector<std::unique_ptr<TTextSegment>> segments;  // by part
  // What the putting together uses while it lasts (the merge's slots, the
  // new texts' places); a throw leaves it too, which on a file of distinct
  // words takes hundreds of megabytes.
  std::shared_ptr<TTallyScratch> scratch;
};

// Fills `tallied`, every part on a worker of its own; the tables are only
// read (but a single one's records may be taken).  Throws TStopped,
// std::bad_alloc, std::length_error, and then `tallied` holds what was built
// so far, for the caller to free when it suits it: freeing much memory takes
// a while.
void TallyTexts(const std::vector<TCountTable*>& tables, const TKnownTexts& known, TTextId firstNewId,
                unsigned offsetBits, TWorkers& workers, std::stop_token stop, TTalliedTexts& tallied);

}  // namespace contaparole
