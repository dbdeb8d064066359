#pragma once

#include <cstdint>
#include <stop_token>
#include <string_view>
#include <vector>

#include "big_array.h"
#include "count_table.h"
#include "text_pool.h"
#include "workers.h"

namespace contaparole {

// The texts a pool held before a load, findable by text within the count
// table's parts, so that the load's words that are already there keep their
// ids.  Built on the workers from the pool; the pool must not change while
// it is used.
// Costs: built in O(texts); Find O(length) expected.  Memory: 28 to 44 bytes
// per text while it lives.
class TKnownTexts {
 public:
  TKnownTexts(const TTextPool& pool, TWorkers& workers, std::stop_token stop);

  bool Empty() const { return pool_.Size() == 0; }
  // The id of `text`, whose HashText is `hash`, or kNoText.
  TTextId Find(std::string_view text, std::uint64_t hash) const {
    const Part& p = parts_[TCountTable::PartOf(hash)];
    if (p.cells.empty()) return kNoText;
    const std::size_t mask = p.cells.size() - 1;
    for (std::size_t i = home(p, hash); p.cells[i] != 0; i = (i + 1) & mask) {
      const std::uint64_t slot = p.cells[i];
      const auto id = static_cast<TTextId>((slot & 0xFFFFFFFF) - 1);
      if (slot >> 32 == (hash & 0xFFFFFFFF) && pool_.View(id) == text) return id;
    }
    return kNoText;
  }

 private:
  // Slots: id + 1 in the low 32 bits (0: free), the hash's low 32 above.
  struct Part {
    TBigArray<std::uint64_t> cells;
    unsigned shift = 64;
  };
  static std::size_t home(const Part& p, std::uint64_t hash) {
    return static_cast<std::size_t>((hash << TCountTable::kPartBits) >> p.shift);
  }

  const TTextPool& pool_;
  std::vector<Part> parts_;
};

}  // namespace contaparole
