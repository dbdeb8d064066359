#include "word_batch.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "text_repair.h"

namespace contaparole {

void TWordBatch::Add(std::string_view word) {
  if (++words_ > static_cast<std::uint64_t>(INT_MAX))
    throw std::length_error("A list holds at most 2147483647 words");
  const TTextId id = IsWellFormedUtf8(word) ? pool_.Intern(word) : pool_.Intern(RepairUtf8(word));
  if (id >= copies_.size()) copies_.resize(std::max<std::size_t>(id + 1, copies_.size() * 2), 0);
  if (copies_[id]++ == 0) seen_.push_back(id);
}

std::vector<TWordEntry> TWordBatch::SortedEntries() const {
  struct Keyed {
    std::uint64_t key;
    TTextId id;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(seen_.size());
  for (const TTextId id : seen_) keyed.push_back({pool_.Key(id), id});
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    return pool_.Compare(a.id, b.id) < 0;
  });
  std::vector<TWordEntry> entries;
  entries.reserve(keyed.size());
  for (const Keyed& k : keyed) entries.push_back({k.id, copies_[k.id]});
  return entries;
}

}  // namespace contaparole
