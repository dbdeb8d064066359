#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "text_pool.h"
#include "word_list.h"

namespace contaparole {

// Gathers the words of one load so that each list takes them in one merge:
// every distinct text once with its number of copies.  Words are looked up
// in groups (TTextPool::InternGroup), so adding a word costs a hash look-up
// whose memory waits overlap with its neighbours'; SortedEntries sorts the
// distinct texts once.
class TWordBatch {
 public:
  explicit TWordBatch(TTextPool& pool) : pool_(pool) {}

  // Takes the word as the list's Add would (repairing stray bytes).
  void Add(std::string_view word);

  // The distinct texts in list order with their copies.
  std::vector<TWordEntry> SortedEntries();

 private:
  void flush();
  void count(TItemText item);

  TTextPool& pool_;
  std::string pending_;                 // bytes of the words not yet looked up
  std::vector<std::size_t> pendingEnds_;
  std::vector<std::uint32_t> copies_;   // by text id
  std::vector<TTextId> seen_;           // ids with copies, first-seen order
  std::map<std::pair<std::uint32_t, TTextId>, std::uint32_t> countEntries_;
  std::uint64_t words_ = 0;
};

}  // namespace contaparole
