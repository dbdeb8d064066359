/*
 * Builds an open-addressing table of a pool's text ids for each count-table part, in three
 * parallel passes: hash the texts and count them by part, scatter the ids into one list per part,
 * then fill each part's cells. Each pass reads what the one before wrote, so they must not
 * overlap.
 */
#include "known_texts.h"

#include <algorithm>
#include <bit>

#include "stopped.h"
#include "text_hash.h"

namespace contaparole {

TKnownTexts::TKnownTexts(const TTextPool& pool, TWorkers& workers, std::stop_token stop)
    : pool_(pool), parts_(TCountTable::kParts) {
  const std::size_t texts = pool.Size();
  // Every part keeps its cells empty, which Find answers with kNoText.
  if (texts == 0) return;
  constexpr std::size_t kParts = TCountTable::kParts;
  // Each range of ids hashes its texts and counts them by part; then each
  // part takes its ids, each range writing its own share.
  const std::size_t ranges = std::min<std::size_t>(4 * workers.Count(), (texts + 4095) / 4096);
  const auto rangeBegin = [&](std::size_t r) { return texts * r / ranges; };
  TBigArray<std::uint64_t> hashes;
  hashes.reserve(texts);
  hashes.setSize(texts);
  std::vector<std::size_t> counts(ranges * kParts, 0);
  workers.ForEach(ranges, [&](std::size_t, std::size_t r) {
    if (stop.stop_requested()) throw TStopped();
    std::size_t* const count = &counts[r * kParts];
    for (std::size_t id = rangeBegin(r); id < rangeBegin(r + 1); ++id) {
      const std::uint64_t hash = HashText(pool.View(static_cast<TTextId>(id)), false);
      hashes[id] = hash;
      ++count[TCountTable::PartOf(hash)];
    }
  });
  // counts[r][p] becomes where range r's ids of part p go in part p's list.
  std::vector<std::size_t> partSizes(kParts, 0);
  // A running sum in place: counts of 3, 5 and 2 become starts 0, 3 and 8, and partSizes[p] ends
  // at 10.
  for (std::size_t p = 0; p < kParts; ++p)
    for (std::size_t r = 0; r < ranges; ++r) partSizes[p] += std::exchange(counts[r * kParts + p], partSizes[p]);
  std::vector<TBigArray<TTextId>> ids(kParts);
  for (std::size_t p = 0; p < kParts; ++p) {
    ids[p].reserve(partSizes[p]);
    ids[p].setSize(partSizes[p]);
  }
  workers.ForEach(ranges, [&](std::size_t, std::size_t r) {
    // The starts now serve as write cursors; the shares are disjoint, so the ranges need no lock.
    std::size_t* const at = &counts[r * kParts];
    for (std::size_t id = rangeBegin(r); id < rangeBegin(r + 1); ++id)
      ids[TCountTable::PartOf(hashes[id])][at[TCountTable::PartOf(hashes[id])]++] = static_cast<TTextId>(id);
  });
  workers.ForEach(kParts, [&](std::size_t, std::size_t p) {
    if (stop.stop_requested()) throw TStopped();
    Part& part = parts_[p];
    // At least half the cells stay free, so probing ends here and in Find: 10 ids take 32 cells.
    std::size_t size = 16;
    while (size < 2 * ids[p].size()) size *= 2;
    part.cells.resize(size);
    // With 32 cells the shift is 59, which leaves home five bits, 0 to 31.
    part.shift = 64 - static_cast<unsigned>(std::countr_zero(size));
    const std::size_t mask = size - 1;
    for (const TTextId id : ids[p]) {
      const std::uint64_t hash = hashes[id];
      std::size_t i = home(part, hash);
      while (part.cells[i] != 0) i = (i + 1) & mask;
      part.cells[i] = (hash & 0xFFFFFFFF) << 32 | (std::uint64_t{id} + 1);
    }
  });
}

}  // namespace contaparole
