#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text_pool.h"

namespace contaparole {

// Words: "number" is the number a count entry shows ('[ 003 ] casa' has 3),
// "copies" how many items carry one text, "Count" how many items a list has.

// The number of an item text that is a pooled text alone, not a count entry.
inline constexpr std::uint32_t kNotCounted = UINT32_MAX;

// The text of a list item: a pooled text, or the entry of the repetition
// list CountEntry(number, that text).  Keeping the number beside the word
// means the entries cost no text of their own, and their order is settled by
// the number before any byte is looked at.
struct TItemText {
  TTextId text;
  std::uint32_t number = kNotCounted;
  bool operator==(const TItemText&) const = default;
};

// The item text for a whole text: a count entry when ParseCountEntry reads
// it as one, so that every text has one form.
TItemText InternItem(TTextPool& pool, std::string_view text);
// The whole text of an item.
std::string ItemText(const TTextPool& pool, TItemText item);
// CompareTexts(ItemText(a), ItemText(b)), without building the texts where
// it can.  <0, 0 or >0.
int CompareItems(const TTextPool& pool, TItemText a, TItemText b);

}  // namespace contaparole
