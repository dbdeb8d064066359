/*
 * Exercises TWordList through its public calls, with small fixed cases first and long runs against
 * simpler expected vectors after them. ItemsOf reads a list back as strings, and TNotificationLog
 * turns observer calls into one string to compare. The larger tests also expect InvariantViolation
 * to report nothing, so damaged inner state shows even while the visible items still look right.
 */
#include "word_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "collation.h"
#include "text_repair.h"
#include "list_items.h"
#include "plain_list.h"
#include "entries_of.h"

namespace contaparole {
namespace {

using testing::ItemsOf;

// The accent does not push a word to the end: "àncora" stands before "ape" because n comes before
// p, while plain byte order would put it after "mare". The empty word is kept as an item and sorts
// first.
TEST(WordListTest, AddKeepsItemsSortedWithCopiesAdjacent) {
  TWordList list;
  for (const char* w : {"mare", "casa", "", "casa", "àncora", "ape"}) list.Add(w);
  EXPECT_EQ(ItemsOf(list), (std::vector<std::string>{"", "àncora", "ape", "casa", "casa", "mare"}));
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.ItemIndex(), -1);
}

// A lead byte with nothing after it is dropped, so "\xC3" becomes the empty word and "ab\xC3"
// becomes "ab"; one followed by something that does not continue it turns into "?".
TEST(WordListTest, StoresMalformedWordsRepaired) {
  TWordList list;
  list.Add("\xC3");
  // Split in two literals because b is a hex digit: written together, the escape would read as
  // \xC3b.
  list.Add("\xC3" "b");
  list.Add("ab\xC3");
  list.Add("\xC3\xC3\xA8");
  EXPECT_EQ(ItemsOf(list), (std::vector<std::string>{"", "?b", "?è", "ab"}));
}

TEST(WordListTest, SelectionFollowsItsItemAcrossAdds) {
  TWordList list;
  list.Add("casa");
  list.Add("mare");
  list.SetItemIndex(1);
  list.Add("ape");  // lands before 'mare'
  EXPECT_EQ(list.ItemIndex(), 2);
  list.Add("mare");  // a copy goes after the copies present
  list.Add("zebra");
  EXPECT_EQ(list.ItemIndex(), 2);
  EXPECT_EQ(list.Items(2), "mare");
}

TEST(WordListTest, DeleteSelectedRemovesOneItemAndDropsTheSelection) {
  TWordList list;
  for (const char* w : {"a", "b", "b", "c", "d"}) list.Add(w);
  list.SetItemIndex(2);
  list.DeleteSelected();
  EXPECT_EQ(ItemsOf(list), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(list.ItemIndex(), -1);
  list.DeleteSelected();  // nothing selected: nothing happens
  EXPECT_EQ(list.Count(), 4);
}

TEST(WordListTest, ClearEmptiesTheListAndTheSelection) {
  TWordList list;
  list.Add("casa");
  list.SetItemIndex(0);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ItemIndex(), -1);
}

// Writes down what a list tells its observer, with what the list holds when
// the selection changes: "s<ItemIndex>/<Count>".
class TNotificationLog : public TWordListObserver {
 public:
  explicit TNotificationLog(const TWordList& list) : list_(list) {}
  std::string log;

  void BeforeReset() noexcept override { log += "R "; }
  void AfterReset(TResetKind, TEntryRun, std::int64_t) noexcept override { log += "r "; }
  void BeforeInsert(int index) noexcept override { log += "I" + std::to_string(index) + " "; }
  void AfterInsert(int index) noexcept override { log += "i" + std::to_string(index) + " "; }
  void BeforeRemove(int index) noexcept override { log += "D" + std::to_string(index) + " "; }
  void AfterRemove(int index) noexcept override { log += "d" + std::to_string(index) + " "; }
  void SelectionChanged() noexcept override {
    // Reads the list during the callback, so the count tells whether the items have already
    // changed: "s2/4" comes after an insertion into three, "s-1/3" before a removal.
    log += "s" + std::to_string(list_.ItemIndex()) + "/" + std::to_string(list_.Count()) + " ";
  }

 private:
  const TWordList& list_;
};

TEST(WordListTest, TellsEveryChangeThatMovesOrDropsTheSelection) {
  // Over "casa" "mare" "sole", "mare" (1) selected unless said otherwise.
  const struct {
    const char* name;
    int selected;
    std::function<void(TWordList&)> change;
    // Compared exactly, so an extra or reordered call fails the case. Adding the list's own
    // entries to itself gives casa casa mare mare sole sole: the selected "mare" moves from 1 to 2
    // among 6 items.
    const char* told;
  } cases[] = {
      {"Add before the selected item", 1, [](TWordList& l) { l.Add("ape"); }, "I0 i0 s2/4 "},
      {"Add a copy of the selected item", 1, [](TWordList& l) { l.Add("mare"); }, "I2 i2 "},
      {"Add with nothing selected", -1, [](TWordList& l) { l.Add("ape"); }, "I0 i0 "},
      {"AddEntries before the selected item", 1, [](TWordList& l) { l.AddEntries(l.Entries()); }, "R r s2/6 "},
      {"AddEntries after the selected item", 1,
       [](TWordList& l) {
         TWordList other(l.SharedPool());
         other.Add("zebra");
         l.AddEntries(other.Entries());
       },
       "R r "},
      // Dropped before the items go: the selected item is still there.
      {"DeleteSelected", 1, [](TWordList& l) { l.DeleteSelected(); }, "s-1/3 D1 d1 "},
      {"Clear", 1, [](TWordList& l) { l.Clear(); }, "s-1/3 R r "},
      {"Clear with nothing selected", -1, [](TWordList& l) { l.Clear(); }, "R r "},
      {"KeepOneCopyEach", 1, [](TWordList& l) { l.KeepOneCopyEach(); }, "s-1/3 R r "},
      {"SetItemIndex", 1, [](TWordList& l) { l.SetItemIndex(2); }, "s2/3 "},
      {"SetItemIndex to the selected item", 1, [](TWordList& l) { l.SetItemIndex(1); }, ""},
  };
  for (const auto& c : cases) {
    TWordList list;
    for (const char* w : {"casa", "mare", "sole"}) list.Add(w);
    list.SetItemIndex(c.selected);
    TNotificationLog observer(list);
    list.SetObserver(&observer);
    c.change(list);
    // The observer is declared after the list and so is destroyed first; detached here, the list
    // does not keep a pointer to a dead object.
    list.SetObserver(nullptr);
    EXPECT_EQ(observer.log, c.told) << c.name;
  }
}

TEST(WordListTest, FindsTheFirstItemNotBeforeAText) {
  TWordList list;
  for (const char* w : {"sole", "casa", "ape", "mare", "cane", "casa", "àncora"}) list.Add(w);
  // àncora ape cane casa casa mare sole
  const struct {
    const char* text;
    // "cas" skips "cane" and stops at the first "casa", 3, while "casaa" passes both copies to 5.
    // When the whole list sorts before the text, as for "z", the index is Count, 7.
    int index;
  } cases[] = {{"", 0}, {"a", 0}, {"ap", 1}, {"c", 2}, {"ca", 2}, {"cas", 3},
               {"casa", 3}, {"casaa", 5}, {"n", 6}, {"sole", 6}, {"z", 7}};
  for (const auto& c : cases) EXPECT_EQ(list.IndexOfFirstNotBefore(c.text), c.index) << c.text;
  EXPECT_EQ(TWordList().IndexOfFirstNotBefore("x"), 0);
}

TEST(WordListTest, RejectsIndicesOutsideTheList) {
  TWordList list;
  list.Add("casa");
  EXPECT_THROW(list.Items(1), std::out_of_range);
  EXPECT_THROW(list.SetItemIndex(1), std::out_of_range);
}

using PlainList = testing::TPlainList;

// Up to three pieces from a small set, so duplicates come up often. The lone bytes make malformed
// words, but \xC3 followed by \xA9 spells a valid "é", and a real "?" can meet one put in by the
// repair.
std::string randomWord(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {"a", "b", "e", "è", "é", "z", "\xC3", "\xA9", "?"};
  std::string word;
  const int length = std::uniform_int_distribution<int>(0, 3)(rng);
  for (int i = 0; i < length; ++i)
    word += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
  return word;
}

TEST(WordListTest, MatchesAPlainSortedVectorOverMixedOperations) {
  std::mt19937 rng(3);
  for (int run = 0; run < 40; ++run) {
    auto pool = std::make_shared<TTextPool>();
    TWordList list(pool);
    PlainList plain;
    for (int step = 0; step < 600; ++step) {
      // Out of 100: 55 single adds, 10 merges, 15 selections, 15 deletions, 2 thinnings, 3 clears.
      // A selection drawn while the list is empty falls through to DeleteSelected.
      const int op = std::uniform_int_distribution<int>(0, 99)(rng);
      if (op < 55) {
        const std::string w = randomWord(rng);
        list.Add(w);
        plain.Add(w);
      } else if (op < 65) {
        // Entries merged at once must equal one Add per word.
        std::vector<std::string> batch;
        const int words = std::uniform_int_distribution<int>(0, 30)(rng);
        for (int i = 0; i < words; ++i) {
          batch.push_back(randomWord(rng));
          plain.Add(batch.back());
        }
        list.AddEntries(testing::EntriesOf(batch, *pool));
      } else if (op < 80 && !plain.items.empty()) {
        const int n = std::uniform_int_distribution<int>(-1, static_cast<int>(plain.items.size()) - 1)(rng);
        list.SetItemIndex(n);
        plain.selected = n;
      } else if (op < 95) {
        list.DeleteSelected();
        plain.DeleteSelected();
      } else if (op < 97) {
        list.KeepOneCopyEach();
        plain.items.erase(std::unique(plain.items.begin(), plain.items.end()), plain.items.end());
        plain.selected = -1;
      } else {
        list.Clear();
        plain.items.clear();
        plain.selected = -1;
      }
      // ASSERT ends the test at the first difference, before later steps build on lists that no
      // longer agree.
      ASSERT_EQ(list.Count(), static_cast<int>(plain.items.size()));
      ASSERT_EQ(list.ItemIndex(), plain.selected);
      ASSERT_EQ(list.InvariantViolation(), "") << "step " << step;
    }
    ASSERT_EQ(ItemsOf(list), plain.items);
  }
}

TEST(WordListTest, StaysRightWhenChunksSplitAndEmpty) {
  // Enough distinct words, added out of order, to split chunks many times,
  // then deleted one by one to empty them again.
  TWordList list;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    // 7919 and 3000 share no factor, so k takes each value from 0 to 2999 once, in scattered
    // order: 0, 1919, 838.
    const int k = (i * 7919) % 3000;
    std::string w;
    // Writes k in base 26, lowest digit first: 26 gives "ab", 27 gives "bb". The w.empty() test
    // lets k = 0 still yield one letter, "a".
    for (int n = k; n > 0 || w.empty(); n /= 26) w += static_cast<char>('a' + n % 26);
    list.Add(w);
    expected.push_back(w);
  }
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return CompareTexts(a, b) < 0;
  });
  ASSERT_EQ(ItemsOf(list), expected);
  ASSERT_EQ(list.InvariantViolation(), "");
  std::mt19937 rng(5);
  while (list.Count() > 0) {
    const int i = std::uniform_int_distribution<int>(0, list.Count() - 1)(rng);
    list.SetItemIndex(i);
    list.DeleteSelected();
    expected.erase(expected.begin() + i);
    // Full checks at 2500, 2000 and so on down to 0, so the emptied list is checked too.
    if (list.Count() % 500 == 0) {
      ASSERT_EQ(ItemsOf(list), expected);
      ASSERT_EQ(list.InvariantViolation(), "");
    }
  }
}

TEST(WordListTest, AThinnedListLeavesTheListItSharesEntriesWithAsItWas) {
  // Lists loaded together share one array of entries; thinning one of them
  // must not thin the other, and words added afterwards count from one copy.
  auto pool = std::make_shared<TTextPool>();
  TWordList left(pool), middle(pool);
  std::vector<std::string> words;
  // "casa" appears 234 times, and i % 350 makes some of the others come twice, as "w2" from 2 and
  // 352, so thinning has copies to remove.
  for (int i = 0; i < 700; ++i) words.push_back(i % 3 == 0 ? "casa" : "w" + std::to_string(i % 350));
  const TSharedEntries shared = testing::EntriesOf(words, *pool);
  left.AddEntries(shared);
  middle.AddEntries(shared);
  const std::vector<std::string> before = ItemsOf(middle);
  left.KeepOneCopyEach();
  left.Add("casa");
  left.Add("nuova");
  EXPECT_EQ(ItemsOf(middle), before);
  std::vector<std::string> expected = before;
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  const auto byText = [](const std::string& a, const std::string& b) { return CompareTexts(a, b) < 0; };
  // upper_bound puts a copy after the equal words present, as Add does, so "casa" ends up twice.
  for (const char* w : {"casa", "nuova"})
    expected.insert(std::upper_bound(expected.begin(), expected.end(), w, byText), w);
  EXPECT_EQ(ItemsOf(left), expected);
  EXPECT_EQ(left.InvariantViolation(), "");
  EXPECT_EQ(middle.InvariantViolation(), "");
}

}  // namespace
}  // namespace contaparole
