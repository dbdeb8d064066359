#include "tallied_texts.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "collation.h"
#include "stopped.h"
#include "text_hash.h"

namespace contaparole {

namespace {

// A text of one part as the merge finds it first: in the record of the
// first table that holds it, whose copies then take those of the others.
struct TFirstSeen {
  char* record = nullptr;  // null: a free slot
  std::uint64_t length = 0;
  std::uint64_t hash = 0;
};

// Calls visit(text, copies, hash) once for each distinct text of part `p`
// with copies, summed over the tables.
template <class Visit>
void forEachDistinct(const std::vector<TCountTable*>& tables, unsigned p, std::stop_token stop, Visit&& visit) {
  std::vector<TCountTable*> holding;
  std::size_t texts = 0;
  for (TCountTable* table : tables) {
    if (table->TextsIn(p) == 0) continue;
    holding.push_back(table);
    texts += table->TextsIn(p);
  }
  if (holding.size() == 1) {
    holding[0]->ForEachTextIn(p, [&](std::string_view text, std::uint32_t copies, char*, std::uint64_t hash) {
      if (copies != 0) visit(text, copies, hash);
    });
    return;
  }
  // As many distinct texts as the largest table holds, or more: the slots
  // grow with them.
  std::size_t most = 0;
  for (const TCountTable* table : holding) most = std::max(most, table->TextsIn(p));
  std::size_t size = 16;
  while (size < 2 * most) size *= 2;
  std::vector<TFirstSeen> seen(size);
  std::size_t distinct = 0;
  const auto place = [&](const TFirstSeen& s) {
    const std::size_t mask = seen.size() - 1;
    std::size_t i = static_cast<std::size_t>(s.hash << TCountTable::kPartBits >> (64 - std::countr_zero(seen.size())));
    while (seen[i].record) i = (i + 1) & mask;
    seen[i] = s;
  };
  std::size_t done = 0;
  for (TCountTable* table : holding) {
    table->ForEachTextIn(p, [&](std::string_view text, std::uint32_t copies, char* record, std::uint64_t hash) {
      if ((++done & 0xFFFF) == 0 && stop.stop_requested()) throw TStopped();
      if (copies == 0) return;
      const std::size_t mask = seen.size() - 1;
      std::size_t i = static_cast<std::size_t>(hash << TCountTable::kPartBits >> (64 - std::countr_zero(seen.size())));
      for (; seen[i].record; i = (i + 1) & mask) {
        const TFirstSeen& s = seen[i];
        if (s.hash == hash && s.length == text.size() &&
            std::memcmp(TCountTable::RecordText(s.record, text.size()).data(), text.data(), text.size()) == 0) {
          TCountTable::AddRecordCopies(s.record, copies);
          return;
        }
      }
      if (2 * (distinct + 1) > seen.size()) {
        std::vector<TFirstSeen> old(2 * seen.size());
        old.swap(seen);
        for (const TFirstSeen& s : old)
          if (s.record) place(s);
      }
      place({record, text.size(), hash});
      ++distinct;
    });
  }
  for (const TFirstSeen& s : seen)
    if (s.record) visit(TCountTable::RecordText(s.record, s.length), TCountTable::RecordCopies(s.record), s.hash);
}

}  // namespace

TTalliedTexts TallyTexts(const std::vector<TCountTable*>& tables, const TKnownTexts& known, TTextId firstNewId,
                         unsigned offsetBits, TWorkers& workers, std::stop_token stop) {
  constexpr std::size_t kParts = TCountTable::kParts;
  TTalliedTexts tallied;
  tallied.keyed.resize(kParts);
  tallied.segments.resize(kParts);
  // Where each part's new texts lie in its keyed texts, for their ids.
  std::vector<std::vector<std::uint32_t>> fresh(kParts);
  workers.ForEach(kParts, [&](std::size_t, std::size_t part) {
    if (stop.stop_requested()) throw TStopped();
    const auto p = static_cast<unsigned>(part);
    // Room for all of the part's texts, were they all new (a guess of
    // their bytes from each table's share: only a hint).
    std::size_t texts = 0, bytes = 0;
    for (const TCountTable* table : tables) {
      texts += table->TextsIn(p);
      if (table->Texts() > 0) bytes += table->RecordBytes() / table->Texts() * table->TextsIn(p);
    }
    auto segment = std::make_unique<TTextSegment>(0, offsetBits);
    std::vector<TKeyed>& keyed = tallied.keyed[p];
    if (texts > 0) {
      segment->Reserve(texts, bytes);
      keyed.reserve(texts);
    }
    forEachDistinct(tables, p, stop, [&](std::string_view text, std::uint32_t copies, std::uint64_t hash) {
      // Read to its end and no further: past it may lie another part's copies.
      const std::uint64_t key = CollationKey(text, /*padded=*/false);
      const TTextId id = known.Empty() ? kNoText : known.Find(text, hash);
      if (id != kNoText) {
        keyed.push_back({key, id, copies});
        return;
      }
      fresh[p].push_back(static_cast<std::uint32_t>(keyed.size()));
      keyed.push_back({key, static_cast<TTextId>(segment->Size()), copies});
      segment->Append(text);
    });
    tallied.segments[p] = std::move(segment);
  });
  // The new ids, part after part.
  std::uint64_t next = firstNewId;
  for (std::size_t p = 0; p < kParts; ++p) {
    tallied.segments[p]->SetFirstId(static_cast<TTextId>(next));
    next += tallied.segments[p]->Size();
  }
  if (next >= kNoText) throw std::length_error("too many distinct texts");
  workers.ForEach(kParts, [&](std::size_t, std::size_t p) {
    const TTextId first = tallied.segments[p]->FirstId();
    std::vector<TKeyed>& keyed = tallied.keyed[p];
    for (const std::uint32_t at : fresh[p]) keyed[at].text += first;
  });
  return tallied;
}

}  // namespace contaparole
