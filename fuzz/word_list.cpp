// TWordList driven by operations decoded from the input, checked after every
// step against a plain sorted vector: a new copy goes after the equal items,
// the selection follows its item across adds, DeleteSelected, Clear and
// KeepOneCopyEach drop it, and a batch merged at once equals one Add per word.
// A step that changes one item is checked around that item; the whole list
// is compared after every bulk step and at the end.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "collation.h"
#include "plain_list.h"
#include "text_pool.h"
#include "text_repair.h"
#include "entries_of.h"
#include "word_list.h"

namespace {

using namespace contaparole;

// Enough items for chunks to split (above 256 distinct texts), few enough
// that every step can compare the whole list.
constexpr std::size_t kMaxItems = 600;

// The plain sorted vector the list is checked against.
using Reference = testing::TPlainList;

// Distinct words from a number: digits in base 8 over pieces that collate in
// interesting ways (accents, digit runs, '?', a stray byte).
std::string GeneratedWord(std::uint32_t n) {
  static const char* const kPieces[] = {"a", "e", "è", "é", "1", "0", "?", "\xC3"};
  std::string word = "w";
  do {
    word += kPieces[n % 8];
    n /= 8;
  } while (n > 0);
  return word;
}

void CheckAround(const TWordList& list, const Reference& ref, int index) {
  FUZZ_CHECK(list.Count() == static_cast<int>(ref.items.size()), "Count differs");
  FUZZ_CHECK(list.ItemIndex() == ref.selected, "ItemIndex differs");
  for (int i : {0, index - 1, index, index + 1, ref.selected, list.Count() - 1}) {
    if (i >= 0 && i < list.Count())
      FUZZ_CHECK(list.Items(i) == ref.items[static_cast<std::size_t>(i)], "Items(i) differs");
  }
}

void CheckAgainst(const TWordList& list, const Reference& ref) {
  FUZZ_CHECK(list.InvariantViolation().empty(), list.InvariantViolation().c_str());
  CheckAround(list, ref, 0);
  for (int i = 0; i < list.Count(); ++i)
    FUZZ_CHECK(list.Items(i) == ref.items[static_cast<std::size_t>(i)], "Items(i) differs");
  std::size_t at = 0;
  const std::vector<TWordEntry> entries = list.Entries();
  std::size_t visited = 0;
  list.ForEachEntry([&](const TWordEntry& e) {
    FUZZ_CHECK(visited < entries.size() && e.Item() == entries[visited].Item() &&
                   e.copies == entries[visited].copies,
               "ForEachEntry differs from Entries");
    ++visited;
  });
  FUZZ_CHECK(visited == entries.size(), "ForEachEntry differs from Entries");
  for (const TWordEntry& e : entries) {
    FUZZ_CHECK(e.copies > 0 && at + e.copies <= ref.items.size(), "Entries count more items");
    const std::string text = list.TextOf(e);
    for (std::uint32_t k = 0; k < e.copies; ++k)
      FUZZ_CHECK(ref.items[at + k] == text, "Entries differ from the items");
    FUZZ_CHECK(at + e.copies == ref.items.size() || ref.items[at + e.copies] != text,
               "equal items split over two entries");
    const TWordEntry& first = list.EntryAt(static_cast<int>(at));
    FUZZ_CHECK(first.Item() == e.Item() && first.copies == e.copies, "EntryAt differs from Entries");
    at += e.copies;
  }
  FUZZ_CHECK(at == ref.items.size(), "Entries count fewer items");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider input(bytes, size);
  auto pool = std::make_shared<TTextPool>();
  TWordList list(pool);
  Reference ref;
  while (input.remaining_bytes() > 0) {
    int changed = -1;  // the one item a step changed, or -1 after a bulk step
    switch (input.ConsumeIntegralInRange<int>(0, 7)) {
      case 0:
      case 1: {  // Add, any bytes
        if (ref.items.size() >= kMaxItems) break;
        const std::string word = input.ConsumeRandomLengthString(12);
        list.Add(word);
        changed = ref.Add(word);
        break;
      }
      case 2: {  // a run of generated words, one by one or as one batch
        const bool asBatch = input.ConsumeBool();
        const auto words = input.ConsumeIntegralInRange<std::size_t>(0, 300);
        const auto start = input.ConsumeIntegral<std::uint16_t>();
        const auto stride = input.ConsumeIntegralInRange<std::uint32_t>(0, 7919);
        std::vector<std::string> batch;
        for (std::size_t i = 0; i < words && ref.items.size() < kMaxItems; ++i) {
          const std::string word = GeneratedWord(start + static_cast<std::uint32_t>(i) * stride);
          asBatch ? batch.push_back(word) : list.Add(word);
          ref.Add(word);
        }
        if (asBatch) list.AddEntries(contaparole::testing::EntriesOf(batch, *pool));
        break;
      }
      case 3: {  // a batch of words from the input, as a load adds them
        std::vector<std::string> batch;
        const auto words = input.ConsumeIntegralInRange<int>(0, 8);
        for (int i = 0; i < words && ref.items.size() < kMaxItems; ++i) {
          const std::string word = input.ConsumeRandomLengthString(12);
          batch.push_back(word);
          ref.Add(word);
        }
        list.AddEntries(contaparole::testing::EntriesOf(batch, *pool));
        break;
      }
      case 4: {
        const int n = input.ConsumeIntegralInRange<int>(-1, static_cast<int>(ref.items.size()) - 1);
        list.SetItemIndex(n);
        ref.selected = changed = n;
        break;
      }
      case 5:
        list.DeleteSelected();
        if (ref.selected >= 0) ref.items.erase(ref.items.begin() + ref.selected);
        changed = std::max(ref.selected, 0);
        ref.selected = -1;
        break;
      case 6: {
        const auto before = ref.items.size();
        ref.items.erase(std::unique(ref.items.begin(), ref.items.end()), ref.items.end());
        ref.selected = -1;
        FUZZ_CHECK(list.KeepOneCopyEach() == static_cast<int>(before - ref.items.size()),
                   "KeepOneCopyEach tells a wrong number of removed items");
        break;
      }
      case 7:
        list.Clear();
        ref.items.clear();
        ref.selected = -1;
        // As "Cancella ListBox" does once no list holds a text.
        if (input.ConsumeBool()) pool->Clear();
        break;
    }
    if (changed >= 0) {
      CheckAround(list, ref, changed);
    } else {
      CheckAgainst(list, ref);
    }
  }
  CheckAgainst(list, ref);
  return 0;
}
