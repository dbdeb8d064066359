#include "tallied_texts.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "collation.h"
#include "stopped.h"
#include "text_hash.h"

namespace contaparole {

namespace {

// A text of one part as the merge finds it first, in the first table that
// holds it, with the copies of all of them so far.  The tables are only
// read: other workers read them too.
struct TFirstSeen {
  const char* text = nullptr;  // null: a free slot
  std::uint64_t length = 0;
  std::uint64_t hash = 0;
  std::uint32_t copies = 0;
};

}  // namespace

// The slots one worker merges its parts in, open addressing by the hash
// bits below the part's.  Kept from part to part, and left free by each
// merge as it hands the texts on: fresh memory costs a fault per page.
class TMergeSlots {
 public:
  // Calls visit(text, copies, hash) once for each distinct text of part `p`
  // with copies, summed over the tables; 16 bytes may be read from the start
  // of each text, and 8 past its end.
  template <class Visit>
  void ForEachDistinct(const std::vector<TCountTable*>& tables, unsigned p, std::stop_token stop, Visit&& visit);

 private:
  std::size_t homeOf(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash << TCountTable::kPartBits >> (64 - std::countr_zero(size_)));
  }
  void place(const TFirstSeen& s) {
    std::size_t i = homeOf(s.hash);
    while (slots_[i].text) i = (i + 1) & (size_ - 1);
    slots_[i] = s;
  }
  // Room for `size` slots (a power of two), all free.  Fresh slots are
  // written a slice at a time, watching the stop: a part's first slots on
  // every worker at once may take tens of milliseconds.
  // Expects: every slot free (so that none need be moved).
  void open(std::size_t size, const std::stop_token& stop) {
    constexpr std::size_t kSlice = (std::size_t{4} << 20) / sizeof(TFirstSeen);
    if (slots_.capacity() < size) {
      slots_.reset();
      slots_.reserve(size);
    }
    while (slots_.size() < size) {
      if (stop.stop_requested()) throw TStopped();
      slots_.resize(std::min(size, slots_.size() + kSlice));
    }
    size_ = size;
  }
  void grow(std::size_t size, const std::stop_token& stop) {
    if (slots_.capacity() < size) {
      // Taken over as they lie; the new slots are fresh.
      held_ = std::move(slots_);
      held_.setSize(size_);
    } else {
      held_.clear();
      held_.reserve(size_);
      std::memcpy(held_.data(), slots_.data(), size_ * sizeof(TFirstSeen));
      held_.setSize(size_);
      std::fill(slots_.begin(), slots_.begin() + size_, TFirstSeen{});
    }
    open(size, stop);
    for (const TFirstSeen& s : held_)
      if (s.text) place(s);
  }

  // Mapped by themselves: a block malloc maps is mapped while its heap is
  // locked, and the window's thread then waits for the system too.
  TBigArray<TFirstSeen> slots_;
  std::size_t size_ = 0;  // in use, from the first
  // The slots while they grow; kept until the merge ends, to be freed with
  // the rest.
  TBigArray<TFirstSeen> held_;
  // The distinct texts with copies of the last part merged here, as a share
  // of the texts the tables other than the largest held in it, or below 0
  // before the first: a load's parts are alike, the texts going to parts by
  // their hashes.
  double distinctShare_ = -1;
};

template <class Visit>
void TMergeSlots::ForEachDistinct(const std::vector<TCountTable*>& tables, unsigned p, std::stop_token stop,
                                  Visit&& visit) {
  std::vector<const TCountTable*> holding;
  for (const TCountTable* table : tables)
    if (table->TextsIn(p) != 0) holding.push_back(table);
  if (holding.empty()) return;
  TStopLook look(stop);
  if (holding.size() == 1) {
    holding[0]->ForEachTextIn(p, [&](std::string_view text, std::uint32_t copies, std::uint64_t hash) {
      look();
      if (copies != 0) visit(text, copies, hash);
    });
    return;
  }
  // The table that holds the most of the part's texts goes last and takes no
  // room in the slots: each of its texts takes the copies the others left
  // there for it.  The first of the others needs no look-up: a table holds
  // a text once.
  std::swap(*std::max_element(holding.begin(), holding.end(),
                              [&](const TCountTable* a, const TCountTable* b) { return a->TextsIn(p) < b->TextsIn(p); }),
            holding.back());
  const TCountTable* const last = holding.back();
  holding.pop_back();
  // At least as many distinct texts as the largest of the others holds, at
  // most their sum.  Room for twice what the last part's share foretells
  // (at first, the smaller of that sum and twice the largest), growing once
  // to the sum if that was short.
  std::size_t most = 0, sum = 0;
  for (const TCountTable* table : holding) {
    most = std::max(most, table->TextsIn(p));
    sum += table->TextsIn(p);
  }
  const std::size_t expected =
      distinctShare_ < 0
          ? std::min(sum, 2 * most)
          : std::clamp(static_cast<std::size_t>(distinctShare_ * 1.1 * static_cast<double>(sum)), most, sum);
  open(std::bit_ceil(std::max<std::size_t>(16, 2 * expected)), stop);
  std::size_t distinct = 0;
  // The slot that holds `text`, or null.
  const auto find = [&](std::string_view text, std::uint64_t hash) -> TFirstSeen* {
    for (std::size_t i = homeOf(hash); slots_[i].text; i = (i + 1) & (size_ - 1)) {
      TFirstSeen& s = slots_[i];
      if (s.hash == hash && s.length == text.size() && std::memcmp(s.text, text.data(), text.size()) == 0) return &s;
    }
    return nullptr;
  };
  for (const TCountTable* table : holding) {
    const bool first = table == holding.front();
    table->ForEachTextIn(p, [&](std::string_view text, std::uint32_t copies, std::uint64_t hash) {
      look();
      if (copies == 0) return;
      if (TFirstSeen* const s = first ? nullptr : find(text, hash)) {
        s->copies += copies;
        return;
      }
      if (2 * (distinct + 1) > size_) grow(std::bit_ceil(2 * sum), stop);
      place({text.data(), text.size(), hash, copies});
      ++distinct;
    });
  }
  distinctShare_ = static_cast<double>(distinct) / static_cast<double>(sum);
  last->ForEachTextIn(p, [&](std::string_view text, std::uint32_t copies, std::uint64_t hash) {
    look();
    if (TFirstSeen* const s = find(text, hash)) copies += std::exchange(s->copies, 0);
    if (copies != 0) visit(text, copies, hash);
  });
  // The texts only the others hold, which lie all over their tables: each
  // fetched a few slots ahead.  Every slot is left free for the next part (a
  // throw ends the whole merge).
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < size_; ++i) {
    look();
    if (i + kAhead < size_ && slots_[i + kAhead].copies != 0) __builtin_prefetch(slots_[i + kAhead].text);
    const TFirstSeen s = std::exchange(slots_[i], TFirstSeen{});
    if (s.copies != 0) visit(std::string_view(s.text, s.length), s.copies, s.hash);
  }
}

struct TTallyScratch {
  std::vector<TMergeSlots> slots;  // by worker
  // Where each unit's new texts lie in its keyed texts, for their ids.
  // (With no known texts, every text is new.)
  std::vector<TBigArray<std::uint32_t>> fresh;
};

void TallyTexts(const std::vector<TCountTable*>& tables, const TKnownTexts& known, TTextId firstNewId,
                unsigned offsetBits, TWorkers& workers, std::stop_token stop, TTalliedTexts& tallied) {
  // One table holds each text once already: its texts need no merge and
  // no parts, and go in one pass, hashed only to be found among the known.
  // With none known, every text is new, and when its records are a
  // segment's, they become the new texts' first segment as they lie: only
  // the texts of its short slots are copied, into a second.
  const bool oneTable = tables.size() == 1;
  const bool takeRecords =
      oneTable && known.Empty() && tables[0]->Texts() > 0 && tables[0]->RecordsAreSegment();
  const std::size_t units = takeRecords ? 2 : oneTable ? 1 : TCountTable::kParts;
  // Room for all of each unit's texts, were they all new, and a guess of
  // their bytes (only a hint), read before any unit begins: taking the
  // records changes the table.
  struct TRoom {
    std::size_t texts = 0, bytes = 0;
  };
  std::vector<TRoom> room(units);
  if (takeRecords) {
    const std::size_t shorts = tables[0]->ShortTexts();
    room[0] = {tables[0]->Texts() - shorts, 0};
    room[1] = {shorts, 8 * shorts};
  } else if (oneTable) {
    room[0] = {tables[0]->Texts(), tables[0]->RecordBytes()};
  } else {
    for (std::size_t p = 0; p < units; ++p) {
      for (const TCountTable* table : tables) {
        const std::size_t texts = table->TextsIn(static_cast<unsigned>(p));
        room[p].texts += texts;
        if (table->Texts() > 0) room[p].bytes += table->RecordBytes() / table->Texts() * texts;
      }
    }
  }
  tallied.keyed.resize(units);
  tallied.segments.resize(units);
  tallied.scratch = std::make_shared<TTallyScratch>();
  std::vector<TMergeSlots>& slots = tallied.scratch->slots;
  std::vector<TBigArray<std::uint32_t>>& fresh = tallied.scratch->fresh;
  slots.resize(workers.Count());
  fresh.resize(units);
  workers.ForEach(units, [&](std::size_t worker, std::size_t unit) {
    if (stop.stop_requested()) throw TStopped();
    const auto p = static_cast<unsigned>(unit);
    const bool records = takeRecords && unit == 0;
    std::unique_ptr<TTextSegment>& segment = tallied.segments[unit];
    segment = std::make_unique<TTextSegment>(0, offsetBits);
    TKeyedTexts& keyed = tallied.keyed[unit];
    if (room[unit].texts > 0) {
      if (!records) segment->Reserve(room[unit].texts, room[unit].bytes);
      keyed.reserve(room[unit].texts);
      if (!known.Empty()) fresh[unit].reserve(room[unit].texts);
    }
    const auto add = [&](std::string_view text, std::uint32_t copies, auto hashOf) {
      const std::uint64_t key = CollationKey(text, /*padded=*/true);
      const TTextId id = known.Empty() ? kNoText : known.Find(text, hashOf());
      if (id != kNoText) {
        keyed.push_back({key, id, copies});
        return;
      }
      if (!known.Empty()) fresh[unit].push_back(static_cast<std::uint32_t>(keyed.size()));
      keyed.push_back({key, static_cast<TTextId>(segment->Size()), copies});
      segment->Append(text, /*padded=*/true);
    };
    TStopLook look(stop);
    if (records) {
      // A text taken back to no copies keeps its id, listed nowhere.
      tables[0]->TakeRecords(segment, offsetBits, [&](std::size_t i, std::string_view text, std::uint32_t copies) {
        look();
        if (copies != 0) keyed.push_back({CollationKey(text, /*padded=*/true), static_cast<TTextId>(i), copies});
      });
    } else if (takeRecords) {
      tables[0]->ForEachShortText([&](std::string_view text, std::uint32_t copies) {
        look();
        if (copies != 0) add(text, copies, [] { return std::uint64_t{0}; });  // none known: never asked
      });
    } else if (oneTable) {
      tables[0]->ForEachText([&](std::string_view text, std::uint32_t copies) {
        look();
        if (copies != 0) add(text, copies, [&] { return HashText(text, /*padded=*/true); });
      });
    } else {
      slots[worker].ForEachDistinct(tables, p, stop, [&](std::string_view text, std::uint32_t copies, std::uint64_t hash) {
        add(text, copies, [hash] { return hash; });
      });
    }
  });
  slots.clear();
  // The new ids, unit after unit.
  std::uint64_t next = firstNewId;
  for (std::size_t p = 0; p < units; ++p) {
    tallied.segments[p]->SetFirstId(static_cast<TTextId>(next));
    next += tallied.segments[p]->Size();
  }
  if (next >= kNoText) throw std::length_error("too many distinct texts");
  workers.ForEach(units, [&](std::size_t, std::size_t p) {
    const TTextId first = tallied.segments[p]->FirstId();
    TKeyedTexts& keyed = tallied.keyed[p];
    if (known.Empty()) {
      for (TKeyed& k : keyed) k.text += first;
    } else {
      for (const std::uint32_t at : fresh[p]) keyed[at].text += first;
    }
  });
  tallied.scratch.reset();
}

}  // namespace contaparole
