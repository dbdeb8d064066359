#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "collation.h"
#include "text_repair.h"

namespace contaparole::testing {

// Words as a list holds them once they came in together: each repaired, in
// list order, a copy after the equal ones (as TPlainList adds them, without
// its insertion per word).
inline std::vector<std::string> SortedAsListed(std::vector<std::string> words) {
  for (std::string& w : words) w = RepairUtf8(w);
  std::stable_sort(words.begin(), words.end(),
                   [](const std::string& a, const std::string& b) { return CompareTexts(a, b) < 0; });
  return words;
}

// A deliberately plain list model to check the real one against: a sorted
// vector, one insertion per item, a new copy after the equal ones.
struct TPlainList {
  std::vector<std::string> items;
  int selected = -1;

  // Returns the index the new item got.
  int Add(std::string_view word) {
    const std::string text = RepairUtf8(word);
    const auto at = std::upper_bound(items.begin(), items.end(), text, [](const std::string& a, const std::string& b) {
      return CompareTexts(a, b) < 0;
    });
    const int index = static_cast<int>(at - items.begin());
    items.insert(at, text);
    if (selected >= index) ++selected;
    return index;
  }

  void DeleteSelected() {
    if (selected < 0) return;
    items.erase(items.begin() + selected);
    selected = -1;
  }
};

}  // namespace contaparole::testing
