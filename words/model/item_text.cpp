/*
 * Turns whole texts into a pooled id plus a number and back, and orders such pairs, choosing the
 * comparison by whether each side carries a number.
 */
#include "item_text.h"

#include "collation.h"
#include "count_entry.h"

namespace contaparole {

TItemText InternItem(TTextPool& pool, std::string_view text) {
  std::uint32_t number;
  std::string_view word;
  if (ParseCountEntry(text, number, word)) return {pool.Intern(word), number};
  return {pool.Intern(text), kNotCounted};
}

std::string ItemText(const TTextPool& pool, TItemText item) {
  if (item.number == kNotCounted) return pool.Text(item.text);
  return CountEntry(item.number, pool.View(item.text));
}

int CompareItems(const TTextPool& pool, TItemText a, TItemText b) {
  if (a == b) return 0;
  const bool countedA = a.number != kNotCounted, countedB = b.number != kNotCounted;
  if (!countedA && !countedB) return CompareTexts(pool.View(a.text), pool.View(b.text));
  if (countedA && countedB) return CompareCountEntries(a.number, pool.View(a.text), b.number, pool.View(b.text));
  // An entry against a plain text: the plain one may itself begin with "[ ", so the whole texts
  // are built and compared.
  return CompareTexts(ItemText(pool, a), ItemText(pool, b));
}

}  // namespace contaparole
