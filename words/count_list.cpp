#include "count_list.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "count_entry.h"
#include "item_text.h"

namespace contaparole {

namespace {

// Copies from this many on are placed together, then sorted: there are fewer
// such words than items / kCounted.
constexpr std::uint32_t kCounted = 1 << 16;

// A list's entries as the runs it holds them in, each read by its place in
// the whole list.
class TRuns {
 public:
  explicit TRuns(const TWordList& list) : runs_(list.EntryRuns()) {
    ends_.reserve(runs_.size());
    std::size_t end = 0;
    for (const TEntryRun& run : runs_) ends_.push_back(end += run.size());
  }
  std::size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
  const std::vector<TEntryRun>& runs() const { return runs_; }
  // The run that holds entry i (runs().size() for i == size()) and i's place
  // in it.  O(log runs).
  std::pair<std::size_t, std::size_t> where(std::size_t i) const {
    const auto run = static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), i) - ends_.begin());
    return {run, i - (run == 0 ? 0 : ends_[run - 1])};
  }
  TWordEntry operator[](std::size_t i) const {
    const auto [run, at] = where(i);
    return runs_[run][at];
  }
  // visit(entry) for the entries [from, to), in order.
  template <class Visit>
  void forEach(std::size_t from, std::size_t to, Visit&& visit) const {
    if (from >= to) return;
    auto [run, at] = where(from);
    for (std::size_t left = to - from; left > 0; ++run, at = 0) {
      const TEntryRun& r = runs_[run];
      const std::size_t end = std::min(r.size(), at + left);
      for (std::size_t i = at; i < end; ++i) visit(r[i]);
      left -= end - at;
    }
  }

 private:
  std::vector<TEntryRun> runs_;
  std::vector<std::size_t> ends_;  // where each run ends in the list
};

// The copies in one list of the items of another in the same order, found
// by walking both in step, so that no table by text is needed: where the
// lists hold the same texts, every step is one comparison of ids.
class TCopiesInStep {
 public:
  // Walks `runs` from entry `from` on.
  TCopiesInStep(const TRuns& runs, std::size_t from, const TTextPool& pool) : runs_(runs.runs()), pool_(pool) {
    std::tie(run_, at_) = runs.where(from);
  }

  // Expects: distinct items, asked for in list order, none before entry
  // `from` of the walk.
  std::uint32_t CopiesOf(const TWordEntry& item) {
    for (; run_ < runs_.size(); next()) {
      const TWordEntry e = runs_[run_][at_];
      if (e.text == item.text && e.number == item.number) {
        next();
        return e.copies;
      }
      if (CompareItems(pool_, e.Item(), item.Item()) > 0) return 0;
    }
    return 0;
  }

 private:
  void next() {
    if (++at_ == runs_[run_].size()) {
      at_ = 0;
      ++run_;
    }
  }

  const std::vector<TEntryRun>& runs_;
  const TTextPool& pool_;
  std::size_t run_ = 0;
  std::size_t at_ = 0;
};

// The first entry of `runs` that does not come before `item`.
std::size_t firstNotBefore(const TRuns& runs, const TWordEntry& item, const TTextPool& pool) {
  std::size_t from = 0, to = runs.size();
  while (from < to) {
    const std::size_t mid = from + (to - from) / 2;
    if (CompareItems(pool, runs[mid].Item(), item.Item()) < 0)
      from = mid + 1;
    else
      to = mid;
  }
  return from;
}

bool mayHoldCountEntries(const TWordList& list) {
  return list.IndexOfFirstNotBefore(CountEntriesFrom()) != list.IndexOfFirstNotBefore(CountEntriesBefore());
}

// Below this many left items a share of its own costs more than it saves.
constexpr std::size_t kItemsPerShare = std::size_t{1} << 15;

// A share of the left items, [from, to), and what counting them found.
struct TShare {
  std::size_t from = 0, to = 0;
  std::size_t middleFrom = 0;        // where their walk in the middle list starts
  std::vector<std::uint32_t> count;  // how many have each copies, then where they go
  bool plain = true;                 // no count entry among them
  bool oneCopyEach = true;
};

// Each item with its copies, ordered in full: for lists that hold count
// entries.
TSharedEntries sortedInFull(const TWordList& left, const TRuns& leftRuns, const TRuns& middleRuns,
                            TTextPool& pool) {
  std::vector<TWordEntry> entries;
  entries.reserve(leftRuns.size());
  TCopiesInStep copies(middleRuns, 0, pool);
  leftRuns.forEach(0, leftRuns.size(), [&](const TWordEntry& PAROLA_1) {
    const std::uint32_t PAROLE_RIPETUTE = copies.CopiesOf(PAROLA_1);
    // A left item that is itself a count entry is counted through its
    // whole text.
    const TItemText entry = PAROLA_1.number == kNotCounted
                                ? TItemText{PAROLA_1.text, PAROLE_RIPETUTE}
                                : InternItem(pool, CountEntry(PAROLE_RIPETUTE, left.TextOf(PAROLA_1)));
    entries.push_back({entry.text, PAROLA_1.copies, entry.number});
  });
  std::sort(entries.begin(), entries.end(), [&](const TWordEntry& a, const TWordEntry& b) {
    return CompareItems(pool, a.Item(), b.Item()) < 0;
  });
  return std::make_shared<const TEntryArray>(TEntryArray::From(entries));
}

}  // namespace

TSharedEntries CountListEntries(const TWordList& left, const TWordList& middle, TTextPool& pool, TWorkers& workers) {
  const TRuns leftRuns(left), middleRuns(middle);
  const std::size_t items = leftRuns.size();
  // Comparing a count entry in the middle list with a plain word builds both
  // texts: that list is counted in one share.
  const std::size_t shareCount =
      mayHoldCountEntries(middle) ? 1 : std::clamp<std::size_t>(items / kItemsPerShare, 1, workers.Count());
  // Left order is word order, so ordering by copies alone, and keeping word
  // order within the same copies, gives the order of the entries: share 0's
  // items of some copies before share 1's, and so on.
  std::vector<TShare> shares(shareCount);
  for (std::size_t s = 0; s < shareCount; ++s) {
    TShare& share = shares[s];
    share.from = items * s / shareCount;
    share.to = items * (s + 1) / shareCount;
  }
  workers.ForEach(shareCount, [&](std::size_t, std::size_t s) {
    TShare& share = shares[s];
    share.count.assign(kCounted + 1, 0);
    if (share.from < share.to) share.middleFrom = firstNotBefore(middleRuns, leftRuns[share.from], pool);
    TCopiesInStep copies(middleRuns, share.middleFrom, pool);
    leftRuns.forEach(share.from, share.to, [&](const TWordEntry& PAROLA_1) {
      share.oneCopyEach = share.oneCopyEach && PAROLA_1.copies == 1;
      if (PAROLA_1.number != kNotCounted) {
        share.plain = false;
        return;
      }
      ++share.count[std::min(copies.CopiesOf(PAROLA_1), kCounted)];
    });
  });
  bool plain = true, oneCopyEach = true;
  for (const TShare& share : shares) {
    plain = plain && share.plain;
    oneCopyEach = oneCopyEach && share.oneCopyEach;
  }
  if (!plain) return sortedInFull(left, leftRuns, middleRuns, pool);

  // Each share's count by copies becomes where its first such item goes.
  std::uint32_t at = 0;
  for (std::uint32_t c = 0; c <= kCounted; ++c)
    for (TShare& share : shares) at += std::exchange(share.count[c], at);
  const std::size_t highFrom = shares[0].count[kCounted];
  // One entry per distinct word: the left list may hold many copies again.
  auto entries = std::make_shared<TEntryArray>(oneCopyEach ? TEntryLayout::Numbers : TEntryLayout::Full);
  entries->resizeForOverwrite(items);
  workers.ForEach(shareCount, [&](std::size_t, std::size_t s) {
    TShare& share = shares[s];
    TCopiesInStep copies(middleRuns, share.middleFrom, pool);
    leftRuns.forEach(share.from, share.to, [&](const TWordEntry& PAROLA_1) {
      const std::uint32_t PAROLE_RIPETUTE = copies.CopiesOf(PAROLA_1);
      entries->Set(share.count[std::min(PAROLE_RIPETUTE, kCounted)]++,
                   {PAROLA_1.text, PAROLA_1.copies, PAROLE_RIPETUTE});
    });
  });
  // The rare copies from kCounted on, in one bucket so far.
  std::vector<TWordEntry> high;
  for (std::size_t i = highFrom; i < items; ++i) high.push_back((*entries)[i]);
  std::stable_sort(high.begin(), high.end(),
                   [](const TWordEntry& a, const TWordEntry& b) { return a.number < b.number; });
  for (std::size_t i = 0; i < high.size(); ++i) entries->Set(highFrom + i, high[i]);
  return entries;
}

}  // namespace contaparole
