#pragma once

#include <string>
#include <vector>

#include "word_list.h"

namespace contaparole::testing {

// The items of a list, in order, as Items(i) reads them.
inline std::vector<std::string> ItemsOf(const TWordList& list) {
  std::vector<std::string> items;
  items.reserve(static_cast<std::size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Items(i));
  return items;
}

}  // namespace contaparole::testing
