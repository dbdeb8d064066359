#include "list_text.h"

#include <algorithm>

#include "whole_file.h"

namespace contaparole {

bool WriteListText(const TWordList& list,
                   const std::function<bool(std::string_view piece, std::int64_t items)>& take) {
  std::string piece;
  piece.reserve(kListTextPiece + 64);
  std::int64_t items = 0;
  const auto handOver = [&] {
    if (piece.empty()) return true;
    const bool goOn = take(piece, items);
    piece.clear();
    return goOn;
  };
  // A list's texts lie in the pool in the order they came, not the list's:
  // where most are distinct, each is a miss of the cache.  So each text is
  // looked up kAhead entries before it is written, and its bytes fetched
  // then, while the texts before it are written.
  constexpr std::size_t kAhead = 32;
  std::string_view ahead[kAhead];
  for (const TEntryRun& run : list.EntryRuns()) {
    for (std::size_t i = 0; i < std::min(kAhead, run.size()); ++i) ahead[i] = list.WordOf(run[i]);
    for (std::size_t i = 0; i < run.size(); ++i) {
      const TWordEntry entry = run[i];
      const std::string prefix = list.PrefixOf(entry);
      const std::string_view word = ahead[i % kAhead];
      if (i + kAhead < run.size()) {
        ahead[i % kAhead] = list.WordOf(run[i + kAhead]);
        __builtin_prefetch(ahead[i % kAhead].data());
      }
      for (std::uint32_t copy = 0; copy < entry.copies; ++copy) {
        if (word.size() < kListTextPiece) {
          piece += prefix;
          piece += word;
          piece += '\n';
          ++items;
          if (piece.size() >= kListTextPiece && !handOver()) return false;
          continue;
        }
        // A long word goes as it is, between what comes before and its line end.
        piece += prefix;
        if (!handOver() || !take(word, items)) return false;
        piece += '\n';
        ++items;
      }
    }
  }
  return handOver();
}

bool SaveListText(const TWordList& list, const std::string& path, const std::function<bool(std::int64_t items)>& goOn) {
  TWholeFile file(path);
  const bool whole = WriteListText(list, [&](std::string_view piece, std::int64_t items) {
    file.Write(piece);
    return goOn(items);
  });
  if (!whole) return false;  // the file goes, the old one stays
  file.Commit();
  return true;
}

}  // namespace contaparole
