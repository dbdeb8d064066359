#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "big_array.h"
#include "both_cores.h"
#include "pair_counter.h"
#include "text_pool.h"
#include "word_list.h"

namespace contaparole {

class TLineFilter;

// Gathers the words of one load so that each list takes them in one merge:
// every distinct text once with its number of copies.
// Words are counted in groups by the pool (TTextPool::CountGroup), beside
// their texts; with a second thread, the words of a block that the filter
// hashed are counted in the pool's two parts at once, one on each thread,
// from `leastWords` words on (a pair's together): by AddFiltered, which runs
// both, or two blocks at a time as a TPairCounter, whose caller runs Count(0)
// and Count(1) beside other work.  SortedShared orders the distinct
// texts once: by a 64-bit collation key with a radix sort, then by
// CompareTexts within a run of equal keys, and sets the pool's copies back to
// 0 (as does the destructor when a load ends early).  With many distinct
// texts the keys are made, and the buckets of their first byte sorted, on two
// threads (RunOnBothCores).
// Costs: Add O(length) expected; SortedShared O(texts of the pool) plus the
// runs of equal keys.  Memory: 16 bytes per distinct text while sorting, and
// a buffer of up to 512 KiB per thread.
class TWordBatch : public TPairCounter {
 public:
  static constexpr std::size_t kLeastWordsForBothCores = 4096;
  explicit TWordBatch(TTextPool& pool, TSecondHand* second = nullptr,
                      std::size_t leastWords = kLeastWordsForBothCores)
      : pool_(pool), second_(second), leastWords_(leastWords) {}
  ~TWordBatch() override;
  TWordBatch(const TWordBatch&) = delete;
  TWordBatch& operator=(const TWordBatch&) = delete;

  // Room for the words of a file of `bytes` bytes, so that counting them
  // needs no growth: address space only, taken up as words arrive.
  void Reserve(std::uint64_t bytes);

  // Takes the word as the list's Add would (repairing stray bytes).
  void Add(std::string_view word);
  // Takes the words the filter completed in its last block.
  void AddFiltered(const TLineFilter& filter);
  // The same for two hashed blocks at once, counted in the pool's two parts
  // (TPairCounter): false where AddFiltered would count on one thread.
  bool Begin(const TLineFilter& first, const TLineFilter* second) override;
  void Count(unsigned part) override;
  void End() override;

  // The distinct texts in list order with their copies.
  TSharedEntries SortedShared();
  std::vector<TWordEntry> SortedEntries();

 private:
  void addRare(std::string_view word);
  void checkWords(std::size_t more);
  bool inParts(const TLineFilter& first, const TLineFilter* second);
  void addMalformed(const TLineFilter& filter);
  void countPart(const TLineFilter& filter, unsigned part);

  TTextPool& pool_;
  bool counted_ = false;  // whether the pool holds copies of this batch
  std::map<std::pair<std::uint32_t, TTextId>, std::uint32_t> countEntries_;
  std::uint64_t words_ = 0;
  TSecondHand* second_;
  std::size_t leastWords_;
  bool partsFailed_ = false;  // the parts ended for lack of room: one thread from then on
  const TLineFilter* pair_[2] = {};  // between Begin and End
};

}  // namespace contaparole
