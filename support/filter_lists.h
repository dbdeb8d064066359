#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "line_filter.h"
#include "text_hash.h"
#include "text_repair.h"

namespace contaparole {

inline void PrintTo(const TPlacedWord& word, std::ostream* out) {
  *out << "{" << word.hash << " at " << word.begin << ", " << word.size << "}";
}

// The lists a hashing filter hands on for its block.
struct TFilterLists {
  std::vector<TPlacedWord> placed;
  std::vector<std::uint32_t> malformed;
  bool operator==(const TFilterLists&) const = default;
};

inline void PrintTo(const TFilterLists& lists, std::ostream* out) {
  *out << lists.placed.size() << " placed, " << lists.malformed.size() << " malformed";
}

inline TFilterLists ListsOf(const TLineFilter& filter) {
  TFilterLists lists;
  lists.placed.assign(filter.PlacedWords(), filter.PlacedWords() + filter.PlacedCount());
  lists.malformed.assign(filter.MalformedWords(), filter.MalformedWords() + filter.MalformedCount());
  return lists;
}

// What they must be, from the filter's words: each well-formed word placed,
// with its hash; the malformed ones apart, by index; all in word order.
inline TFilterLists ExpectedLists(const TLineFilter& filter) {
  TFilterLists lists;
  for (std::size_t i = 0; i < filter.WordCount(); ++i) {
    const std::string_view word = filter.Word(i);
    if (!IsWellFormedUtf8(word)) {
      lists.malformed.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    lists.placed.push_back({HashText(word, false), static_cast<std::uint32_t>(word.data() - filter.WordBytes()),
                            static_cast<std::uint32_t>(word.size())});
  }
  return lists;
}

}  // namespace contaparole
