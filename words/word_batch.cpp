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
  std::vector<TWordEntry> entries;
  entries.reserve(seen_.size() + countEntries_.size());
  for (const TTextId id : seen_) entries.push_back({id, copies_[id], kNoCount});
  for (const auto& [key, copies] : countEntries_) entries.push_back({key.second, copies, key.first});
  std::vector<std::uint32_t>().swap(copies_);
  std::vector<TTextId>().swap(seen_);
  // A number per text settles most comparisons; only equal numbers need the
  // texts.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
  keyed.reserve(entries.size());
  for (std::uint32_t i = 0; i < entries.size(); ++i) keyed.push_back({pool_.Key(entries[i].Item()), i});
  std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return pool_.Compare(entries[a.second].Item(), entries[b.second].Item()) < 0;
  });
  std::vector<TWordEntry> sorted;
  sorted.reserve(entries.size());
  for (const auto& k : keyed) sorted.push_back(entries[k.second]);
  return sorted;
}

}  // namespace contaparole
