// The global operator new is replaced so that a test can make the k-th
// allocation from now on fail, wherever it falls inside a command.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "failing_new.h"
#include "fake_form.h"
#include "temp_file.h"

namespace contaparole {
namespace {

using namespace testing;  // TFakeForm, ItemsOf, TTempDir, Words

// Loads on one worker and on several; a load's allocations fall on
// whichever thread the work is on.
class AllocationFailureLoadTest : public ::testing::TestWithParam<TLoadWay> {};

// Tiny chunks would make every one of the thousands of loads slow.
std::vector<TLoadWay> waysOfFewChunks() {
  std::vector<TLoadWay> ways;
  for (const TLoadWay& way : LoadWays())
    if (way.settings.chunkBytes == 0 || way.settings.chunkBytes >= 13) ways.push_back(way);
  return ways;
}

INSTANTIATE_TEST_SUITE_P(, AllocationFailureLoadTest, ::testing::ValuesIn(waysOfFewChunks()), LoadWayName);

// Whatever allocation fails, in whichever stage (reading, a line longer than
// the filter's room, counting, the texts, the sort, the lists), both lists
// take all of the file's words or none, and a load with enough memory takes
// them all.
TEST_P(AllocationFailureLoadTest, ALoadGivesBothListsTheWordsOrNeither) {
  TTempDir dir;
  const std::string first = dir.Write("prima.txt", "casa\nmare\nsole\n");
  std::string many;
  for (int i = 0; i < 600; ++i) many += "parola" + std::string(1, static_cast<char>('a' + i % 26)) +
                                        std::string(1, static_cast<char>('a' + i / 26)) + "\n";
  many += std::string(100 << 10, 'a') + "\n";  // longer than a feed
  const std::string second = dir.Write("seconda.txt", many);
  int failures = 0;
  for (long k = 0;; ++k) {
    TFakeForm form(GetParam());
    form.Open(first);
    const Words before = ItemsOf(form.lists.List_Parole_Ripetute);
    const std::size_t texts = form.lists.Pool->Size();
    allocationsBeforeFailure = k;
    try {
      form.Open(second);
    } catch (const std::bad_alloc&) {
      ++failures;
    }
    const bool failed = allocationsBeforeFailure == -1;
    allocationsBeforeFailure = -1;
    const Words left = ItemsOf(form.lists.List_Parole_Singole);
    const Words middle = ItemsOf(form.lists.List_Parole_Ripetute);
    // Whatever failed, the two lists hold the same words: all of the new
    // file's or none.
    ASSERT_EQ(left, middle) << "failing allocation " << k;
    ASSERT_TRUE(middle == before || middle.size() == 604u) << "failing allocation " << k;
    if (middle == before) {
      ASSERT_EQ(form.lists.Pool->Size(), texts) << "failing allocation " << k;
    }
    ASSERT_EQ(form.lists.List_Parole_Ripetute.InvariantViolation(), "");
    if (!failed) {
      ASSERT_EQ(middle.size(), 604u);
      break;  // the load needed fewer allocations than k: every stage was hit
    }
  }
  EXPECT_GT(failures, 10);
}

// Writes down the notifications into fixed storage: recording allocates
// nothing, so only the list's own allocations fail.
class TRecordingObserver : public TWordListObserver {
 public:
  std::string Log() const { return std::string(log_.data(), size_); }

  void BeforeReset() noexcept override { put('R'); }
  void AfterReset(TResetKind, TEntryRun, std::int64_t) noexcept override { put('r'); }
  void BeforeInsert(int) noexcept override { put('I'); }
  void AfterInsert(int) noexcept override { put('i'); }
  void BeforeRemove(int) noexcept override { put('D'); }
  void AfterRemove(int) noexcept override { put('d'); }
  void SelectionChanged() noexcept override { put('s'); }

 private:
  void put(char c) noexcept {
    if (size_ < log_.size()) log_[size_++] = c;
  }
  std::array<char, 16> log_{};
  std::size_t size_ = 0;
};

struct TListChange {
  const char* name;
  std::function<void(TWordList&)> apply;
  const char* notifications;  // what a change that succeeds tells the observer
};

TEST(AllocationFailureTest, EveryChangeIsWholeAndToldInPairsOrNotAtAll) {
  // Enough words that a chunk is full and the next new word splits it.
  std::vector<std::string> words;
  for (int i = 0; i < 256; ++i) words.push_back("w" + std::to_string(1000 + i));
  const TListChange changes[] = {
      {"Add a new word", [](TWordList& l) { l.Add("w1100a"); }, "Ii"},
      {"Add a copy", [](TWordList& l) { l.Add("w1100"); }, "Ii"},
      {"Add splitting a chunk", [](TWordList& l) { l.Add("w1255a"); l.Add("w1255b"); }, "IiIi"},
      {"DeleteSelected", [](TWordList& l) { l.DeleteSelected(); }, "sDd"},
      {"KeepOneCopyEach", [](TWordList& l) { l.KeepOneCopyEach(); }, "sRr"},
      {"AddEntries", [](TWordList& l) { l.AddEntries(l.Entries()); }, "Rrs"},
      {"Clear", [](TWordList& l) { l.Clear(); }, "sRr"},
  };
  for (const TListChange& change : changes) {
    for (long k = 0;; ++k) {
      TWordList list;
      for (const std::string& w : words) list.Add(w);
      list.Add("w1100");
      list.SetItemIndex(7);
      const Words before = ItemsOf(list);
      TRecordingObserver observer;
      list.SetObserver(&observer);
      allocationsBeforeFailure = k;
      bool failed = false;
      try {
        change.apply(list);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      const bool reachedK = allocationsBeforeFailure == -1;
      allocationsBeforeFailure = -1;
      list.SetObserver(nullptr);
      if (failed) {
        // A change that ran out of memory told nothing of a change it did not
        // finish (the two-word case may have finished its first word).
        ASSERT_TRUE(observer.Log().empty() || observer.Log() == "Ii") << change.name << " at " << k;
        if (observer.Log().empty()) {
          ASSERT_EQ(ItemsOf(list), before) << change.name << " at " << k;
        }
        continue;
      }
      ASSERT_EQ(observer.Log(), change.notifications) << change.name << " at " << k;
      if (!reachedK) break;  // the change needed fewer allocations than k
    }
  }
}

}  // namespace
}  // namespace contaparole
