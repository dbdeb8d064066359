#include "word_batch.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "text_repair.h"

namespace contaparole {

void TWordBatch::Add(std::string_view word) {
  if (++words_ > static_cast<std::uint64_t>(INT_MAX))
    throw std::length_error("A list holds at most 2147483647 words");
  // Rare cases go the list's own way: stray bytes, and texts that read as a
  // count entry.
  if (!IsWellFormedUtf8(word) || word.substr(0, 1) == "[") {
    count(pool_.InternItem(RepairUtf8(word)));
    return;
  }
  pending_.append(word);
  pendingEnds_.push_back(pending_.size());
  if (pendingEnds_.size() == TTextPool::kGroup) flush();
}

void TWordBatch::flush() {
  std::string_view texts[TTextPool::kGroup];
  TTextId ids[TTextPool::kGroup];
  const std::size_t n = pendingEnds_.size();
  std::size_t begin = 0;
  for (std::size_t i = 0; i < n; ++i) {
    texts[i] = std::string_view(pending_).substr(begin, pendingEnds_[i] - begin);
    begin = pendingEnds_[i];
  }
  pool_.InternGroup(texts, n, ids);
  for (std::size_t i = 0; i < n; ++i) count({ids[i], kNoCount});
  pending_.clear();
  pendingEnds_.clear();
}

void TWordBatch::count(TItemText item) {
  if (item.count != kNoCount) {
    ++countEntries_[{item.count, item.text}];
    return;
  }
  const TTextId id = item.text;
  if (id >= copies_.size()) copies_.resize(std::max<std::size_t>(id + 1, copies_.size() * 2), 0);
  if (copies_[id]++ == 0) seen_.push_back(id);
}

std::vector<TWordEntry> TWordBatch::SortedEntries() {
  flush();
  // A number per text settles most comparisons; only equal numbers need the
  // texts.
  struct Keyed {
    std::uint64_t key;
    TItemText item;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(seen_.size() + countEntries_.size());
  for (const TTextId id : seen_) keyed.push_back({pool_.Key({id, kNoCount}), {id, kNoCount}});
  for (const auto& [key, copies] : countEntries_) {
    const TItemText item{key.second, key.first};
    keyed.push_back({pool_.Key(item), item});
  }
  std::vector<TTextId>().swap(seen_);
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    return pool_.Compare(a.item, b.item) < 0;
  });
  std::vector<TWordEntry> sorted;
  sorted.reserve(keyed.size());
  for (const Keyed& k : keyed) {
    const std::uint32_t copies = k.item.count == kNoCount ? copies_[k.item.text]
                                                          : countEntries_.at({k.item.count, k.item.text});
    sorted.push_back({k.item.text, copies, k.item.count});
  }
  return sorted;
}

}  // namespace contaparole
