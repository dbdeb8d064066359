#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "item_text.h"
#include "text_pool.h"
#include "text_repair.h"
#include "word_entries.h"

namespace contaparole::testing {

// The entries a list takes for `words`, made the plain way: each word
// repaired and interned as a list's Add does, its copies counted, the
// distinct texts sorted by full comparison.
inline TSharedEntries EntriesOf(const std::vector<std::string>& words, TTextPool& pool) {
  std::map<std::pair<TTextId, std::uint32_t>, std::uint32_t> copies;
  for (const std::string& w : words) {
    const TItemText item = InternItem(pool, RepairUtf8(w));
    ++copies[{item.text, item.number}];
  }
  std::vector<TWordEntry> entries;
  for (const auto& [item, n] : copies) entries.push_back({item.first, n, item.second});
  std::sort(entries.begin(), entries.end(), [&](const TWordEntry& a, const TWordEntry& b) {
    return CompareItems(pool, a.Item(), b.Item()) < 0;
  });
  return std::make_shared<const TEntryArray>(TEntryArray::From(entries));
}

}  // namespace contaparole::testing
