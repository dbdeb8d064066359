// The structures of the load, thin and count road: the text pool's table,
// the filter's marks, the batch's sort, the shared entries of two lists and
// the count order for very frequent words, the share of a read split in two.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "big_array.h"
#include "collation.h"
#include "fake_form.h"
#include "filter_lists.h"
#include "line_filter.h"
#include "share_of_read.h"
#include "temp_file.h"
#include "text_pool.h"
#include "text_repair.h"
#include "word_batch.h"

namespace contaparole {
namespace {

using namespace testing;  // TFakeForm, ItemsOf, TTempDir, Words

// Texts that a slot holding a length and part of a hash could confuse: NUL
// bytes, lengths around 8 and around 255, long texts with one head, accents.
Words trickyTexts() {
  Words texts = {"",          std::string("\0", 1), "a",        std::string("a\0", 2),
                 "abcdefg",   "abcdefgh",           "abcdefghi", std::string("abcdefgh\0", 9),
                 "perché",    "perche",             "\xC3\xA8"};
  for (const std::size_t n : {254, 255, 256, 300, 70000}) {
    texts.push_back(std::string(n, 'x'));
    texts.push_back(std::string(n - 1, 'x') + 'y');
  }
  for (int i = 0; i < 3000; ++i) {
    texts.push_back("precipitevol" + std::to_string(i));  // one head, many texts
    texts.push_back(std::to_string(i));
  }
  // Two texts that a slot cannot tell apart, with the same home in any table
  // of up to 2^20 slots: the text itself must be compared.
  static const std::pair<std::string, std::string> sameSlot = [] {
    std::unordered_map<std::uint64_t, std::string> seen;
    for (int i = 0;; ++i) {
      std::string text = "c" + std::to_string(1000000000 + i);
      const std::uint64_t hash = TTextPool::HashText(text, false);
      const std::uint64_t slotBits = (hash >> 43) << 16 | (hash >> 8 & 0xFFFF);
      const auto [at, added] = seen.emplace(slotBits, text);
      if (!added) return std::pair(at->second, text);
    }
  }();
  texts.push_back(sameSlot.first);
  texts.push_back(sameSlot.second);
  return texts;
}

class TextPoolTest : public ::testing::TestWithParam<unsigned> {};

// Offsets of 32 bits, as a pool has them, and of 10, so that the texts pass
// where the higher bits go up, many times over.
INSTANTIATE_TEST_SUITE_P(OffsetBits, TextPoolTest, ::testing::Values(32u, 10u));

TEST_P(TextPoolTest, GivesOneIdPerTextThroughEveryWayIn) {
  const Words texts = trickyTexts();
  TTextPool pool(GetParam());
  std::vector<TTextId> first(texts.size());
  std::vector<std::uint32_t> copies(texts.size(), 0);
  // Singles and counted groups in turn, so the table grows under both.  The
  // texts are all different, so a group's new texts take the next ids.
  for (std::size_t i = 0; i < texts.size();) {
    if (i % 2 == 0) {
      first[i] = pool.Intern(texts[i]);
      ++i;
      continue;
    }
    std::string_view group[TTextPool::kGroup];
    const std::size_t n = std::min(TTextPool::kGroup - i % 7, texts.size() - i);
    for (std::size_t k = 0; k < n; ++k) {
      group[k] = texts[i + k];
      first[i + k] = static_cast<TTextId>(pool.Size() + k);
      copies[i + k] = 1;
    }
    pool.CountGroup(group, n);
    i += n;
  }
  ASSERT_EQ(pool.Size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(pool.View(first[i]), texts[i]) << i;
    EXPECT_EQ(pool.Copies(first[i]), copies[i]) << i;
  }

  for (const bool released : {false, true}) {
    if (released) pool.ReleaseTable();
    for (std::size_t i = texts.size(); i-- > 0;)
      ASSERT_EQ(pool.Intern(texts[i]), first[i]) << "text " << i << (released ? ", table rebuilt" : "");
    EXPECT_EQ(pool.Size(), texts.size());
  }
  pool.ClearCopies();
  for (const TTextId id : first) ASSERT_EQ(pool.Copies(id), 0u);

  // What a stopped load does: the later half goes, and comes back with the
  // same ids.
  const std::size_t kept = texts.size() / 2;
  pool.Truncate(kept);
  ASSERT_EQ(pool.Size(), kept);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (first[i] < kept) {
      EXPECT_EQ(pool.View(first[i]), texts[i]) << i;
    }
  }
  std::vector<std::size_t> order(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) order[first[i]] = i;
  for (const std::size_t i : order) ASSERT_EQ(pool.Intern(texts[i]), first[i]) << "text " << i << " after the cut";
}

// Counting in two parts on two threads at once, into a pool that already
// holds texts, ends as counting on one thread would: old texts keep their
// ids, every text is found again with its copies, and the new ones follow.
// The words come as texts, or placed in a buffer as a filter lists them.
TEST_P(TextPoolTest, CountsInTwoPartsOnTwoThreadsAsOnOne) {
  const Words texts = trickyTexts();
  TTextPool pool(GetParam());
  const std::size_t old = texts.size() / 3;
  std::vector<TTextId> oldIds;
  for (std::size_t i = 0; i < old; ++i) oldIds.push_back(pool.Intern(texts[i]));
  std::size_t bytes = 0;
  for (const auto& t : texts) bytes += 3 * t.size();
  pool.Reserve(3 * texts.size(), bytes);
  ASSERT_TRUE(pool.BeginParts());

  // Every text counted i % 3 + 1 times, in rounds; each round a group per
  // part, the parts counted at once.
  std::map<std::string, std::uint32_t> copies;
  TSecondHand second;
  ASSERT_TRUE(second.Ready());
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string_view> words[2];
    std::vector<std::uint64_t> hashes[2];
    std::vector<TPlacedWord> placed[2];
    std::string buffer;  // the placed words, then 16 readable bytes
    std::size_t partBytes[2] = {0, 0};
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (static_cast<int>(i % 3) < round) continue;
      const std::uint64_t hash = TTextPool::HashText(texts[i], false);
      const unsigned part = TTextPool::PartOf(hash);
      words[part].push_back(texts[i]);
      hashes[part].push_back(hash);
      placed[part].push_back(
          {hash, static_cast<std::uint32_t>(buffer.size()), static_cast<std::uint32_t>(texts[i].size())});
      buffer += texts[i];
      partBytes[part] += texts[i].size();
      ++copies[texts[i]];
    }
    buffer.append(16, 'z');
    for (unsigned part = 0; part < 2; ++part)
      ASSERT_TRUE(pool.MakeRoom(part, words[part].size(), partBytes[part]));
    const auto countPart = [&](unsigned part) {
      if (round != 1) {
        pool.CountPlaced(part, buffer.data(), placed[part].data(), placed[part].size());
        return;
      }
      for (std::size_t at = 0; at < words[part].size(); at += TTextPool::kGroup)
        pool.CountPart(part, words[part].data() + at, std::min(TTextPool::kGroup, words[part].size() - at),
                       false, hashes[part].data() + at);
    };
    second.Run([&] { countPart(0); }, [&] { countPart(1); });
  }
  EXPECT_EQ(pool.Size(), old) << "new texts get their ids when the parts end";
  pool.EndParts();

  ASSERT_EQ(pool.Size(), texts.size());
  for (std::size_t i = 0; i < old; ++i) EXPECT_EQ(pool.View(oldIds[i]), texts[i]) << i;
  std::vector<bool> seen(pool.Size(), false);
  for (const auto& text : texts) {
    const TTextId id = pool.Intern(text);
    ASSERT_LT(id, pool.Size());
    EXPECT_EQ(pool.View(id), text);
    EXPECT_EQ(pool.Copies(id), copies[text]) << text.substr(0, 20);
    seen[id] = true;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(texts.size()));
}

TEST(LineFilterTest, MarksTheWordsThatHoldBytesAbove127WhateverTheBlockSize) {
  const std::string bytes = "citt\xC3\xA0\nCasa\r\nPERCH\xC3\x89\n\xA9x\rab\n\xC3\r\nzz";
  for (std::size_t block = 1; block <= bytes.size(); ++block) {
    TLineFilter filter;
    std::vector<std::pair<std::string, bool>> got;
    const auto take = [&] {
      for (std::size_t i = 0; i < filter.WordCount(); ++i)
        got.emplace_back(filter.Word(i), filter.HasHighBytes(i));
    };
    for (std::size_t at = 0; at < bytes.size(); at += block) {
      filter.FeedBlock(bytes.data() + at, std::min(block, bytes.size() - at));
      take();
    }
    filter.FinishBlock();
    take();
    const std::vector<std::pair<std::string, bool>> expected = {
        {"citt\xC3\xA0", true}, {"asa", false}, {"\xC3", true}, {"\xA9x", true},
        {"ab", false},          {"\xC3", true}, {"zz", false}};
    EXPECT_EQ(got, expected) << "blocks of " << block;
  }
}

// Filtering wide or narrow for a scope; as it was after, whatever assertion
// returns early.
class TWideLinesFor {
 public:
  explicit TWideLinesFor(bool wide) : was_(TLineFilter::WideLines()) { TLineFilter::SetWideLines(wide); }
  ~TWideLinesFor() { TLineFilter::SetWideLines(was_); }

 private:
  bool was_;
};

// What a hashing filter hands on for `file` fed in one block: its lists
// (part 0, part 1, the malformed) in their order.
TFilterLists hashedLists(const std::string& file) {
  TLineFilter filter(/*hashing=*/true);
  filter.FeedBlock(file.data(), file.size());
  return ListsOf(filter);
}

// Every word of up to 10 bytes made of a letter, 0xC3 and two second bytes
// (so that 0xC3 falls on each side of an 8-byte boundary too), and some of
// up to 18 (past the 16 that a hashing filter checks at once), in a shuffled
// order so that words of every length lie side by side: the filter's quick
// checks of its kept bytes say malformed exactly where the full UTF-8 check
// does, and a hashing filter lists exactly those words apart.
TEST(LineFilterTest, TellsTheMalformedWordsAsTheFullCheckDoes) {
  const char alphabet[] = {'a', '\xC3', '\xA0', '\xB9'};
  std::vector<std::string> words;
  for (std::size_t length = 0; length <= 18; ++length) {
    const std::size_t all = std::size_t{1} << (2 * length);
    const std::size_t step = length <= 8 ? 1 : length <= 10 ? 7 : (all >> 15) | 1;
    for (std::size_t n = 0; n < all; n += step) {
      std::string word;
      for (std::size_t k = 0, m = n; k < length; ++k, m >>= 2) word += alphabet[m & 3];
      words.push_back(word);
    }
  }
  std::mt19937 rng(5);
  std::shuffle(words.begin(), words.end(), rng);
  std::string file;
  for (const std::string& word : words) file += word + "\n";
  for (const bool wide : {false, true}) {
    if (wide && !TLineFilter::WideLines()) continue;
    const TWideLinesFor wideness(wide);
    for (const bool hashing : {false, true}) {
      TLineFilter filter(hashing);
      filter.FeedBlock(file.data(), file.size());
      ASSERT_EQ(filter.WordCount(), words.size());
      std::size_t wrong = 0;
      for (std::size_t i = 0; i < words.size(); ++i)
        wrong += filter.IsMalformed(i) == IsWellFormedUtf8(words[i]);
      EXPECT_EQ(wrong, 0u) << "wide " << wide;
      if (!hashing) continue;
      // Every word listed once: in its part when well-formed, apart when not.
      EXPECT_TRUE(ListsOf(filter) == ExpectedLists(filter)) << "wide " << wide;
    }
  }
  // Wide and narrow: the same hashes and lists, in the same order, as the ids
  // that a load hands out follow that order.
  if (TLineFilter::WideLines()) {
    const auto wide = hashedLists(file);
    const TWideLinesFor narrowOnly(false);
    EXPECT_TRUE(hashedLists(file) == wide) << "wide and narrow lists differ";
  }
}

// Mostly well-formed words of 0 to about 30 bytes side by side, so that most
// groups of eight have several words in each part and some have a word too
// long to go eight at a time; and, first, words that are well-formed or
// malformed by a 0xC3 at a place where a check eight words at a time could
// miss it: the 8th byte, the 16th.
TEST(LineFilterTest, HashesEightWordsAtATimeAsOneByOne) {
  if (!TLineFilter::WideLines()) GTEST_SKIP() << "this CPU has no AVX-512 (F, BW, DQ, VL, VBMI2, VPOPCNTDQ)";
  const std::vector<std::string> pieces = {"\xC3\xA0", "\xC3\xA8", "\xC3\xB9", "\xC3", "\xA9"};
  // First, one group of eight of at most 16 bytes each.
  std::string file;
  for (const std::size_t before : {7, 8, 14, 15}) file += std::string(before, 'a') + "\xC3\n";
  for (const std::size_t before : {6, 7, 8, 14}) file += std::string(before, 'a') + "\xC3\xA0\n";
  std::mt19937 rng(23);
  for (int i = 0; i < 20000; ++i) {
    std::string word;
    const std::size_t length = rng() % 4 == 0 ? rng() % 30 : rng() % 12;
    while (word.size() < length) {
      const std::size_t piece = rng() % 200;
      word += piece < pieces.size() ? pieces[piece] : std::string(1, static_cast<char>('a' + piece % 26));
    }
    file += word + "\n";
  }
  const auto wide = hashedLists(file);
  const TWideLinesFor narrowOnly(false);
  EXPECT_TRUE(hashedLists(file) == wide);
}

// The words and marks of `bytes` fed in blocks of `block` bytes.
std::vector<std::pair<std::string, bool>> filtered(const std::string& bytes, std::size_t block) {
  TLineFilter filter;
  std::vector<std::pair<std::string, bool>> got;
  const auto take = [&] {
    for (std::size_t i = 0; i < filter.WordCount(); ++i) got.emplace_back(filter.Word(i), filter.HasHighBytes(i));
  };
  for (std::size_t at = 0; at < bytes.size(); at += block) {
    filter.FeedBlock(bytes.data() + at, std::min(block, bytes.size() - at));
    take();
  }
  filter.FinishBlock();
  take();
  return got;
}

TEST(LineFilterTest, TakesWholeLinesSixtyFourBytesAtATimeAsItWouldOneByOne) {
  if (!TLineFilter::WideLines()) GTEST_SKIP() << "this CPU has no AVX-512 (F, BW, DQ, VL, VBMI2, VPOPCNTDQ)";
  // Mostly letters and line ends, so that many chunks go the wide way; CR
  // before LF and alone, accents whole and cut, lines longer than a chunk,
  // and byte 26 late in some files.
  const std::vector<std::string> pieces = {"a", "casa", "z", "\n", "\n", "\r\n", "\r", "\xC3\xA8", "\xC3",
                                           "\xA9", "Q", ".", std::string(70, 'x'), "\n\n"};
  // First, chunks of many words, whose ends go eight at a time: all line
  // ends; one-letter words, accented every few, so that a group of eight
  // words ends anywhere and an accent falls on each side of its ends.
  std::vector<std::string> files = {std::string(200, '\n')};
  for (const int every : {2, 3, 7, 9, 17}) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += i % every == 0 ? "\xC3\xA8\n" : "a\n";
    files.push_back(bytes);
  }
  std::mt19937 rng(17);
  for (int file = 0; file < 40; ++file) {
    std::string bytes;
    while (bytes.size() < 3000) {
      const std::size_t piece = rng() % (pieces.size() * 4);
      bytes += piece < pieces.size() ? pieces[piece] : std::string(1, static_cast<char>('a' + piece % 26));
    }
    if (file % 4 == 3) bytes.insert(bytes.size() - rng() % 200, 1, '\x1A');
    files.push_back(bytes);
  }
  for (std::size_t file = 0; file < files.size(); ++file) {
    for (const std::size_t block : {std::size_t{64}, std::size_t{65}, std::size_t{127}, std::size_t{4096}}) {
      const auto wide = filtered(files[file], block);
      TLineFilter::SetWideLines(false);
      const auto narrow = filtered(files[file], block);
      TLineFilter::SetWideLines(true);
      ASSERT_EQ(wide, narrow) << "file " << file << ", blocks of " << block;
    }
  }
}

// Words over pieces that collate in every way the key can tie on: accents,
// stray bytes, shared heads longer than the key.
Words randomWords(std::mt19937& rng, int count, const Words& pieces) {
  Words words;
  for (int i = 0; i < count; ++i) {
    std::string w;
    for (int n = static_cast<int>(rng() % 12); n-- > 0;) w += pieces[rng() % pieces.size()];
    words.push_back(w);
  }
  return words;
}

// The distinct texts in CompareTexts order with their copies.
std::vector<std::pair<std::string, std::uint32_t>> model(const Words& words) {
  const auto less = [](const std::string& a, const std::string& b) { return CompareTexts(a, b) < 0; };
  std::map<std::string, std::uint32_t, decltype(less)> counted(less);
  for (const auto& w : words) ++counted[RepairUtf8(w)];
  return {counted.begin(), counted.end()};
}

std::vector<std::pair<std::string, std::uint32_t>> sortedOf(TWordBatch& batch, const TTextPool& pool) {
  std::vector<std::pair<std::string, std::uint32_t>> sorted;
  for (const TWordEntry& e : batch.SortedEntries()) sorted.emplace_back(ItemText(pool, e.Item()), e.copies);
  return sorted;
}

TEST(WordBatchTest, SortsAndCountsLikeThePlainModelByEitherWayIn) {
  std::mt19937 rng(5);
  // Through Add: any text, also digits, '?' and '[' that only Add sees.
  {
    const Words words = randomWords(rng, 20000, {"a", "e", "\xC3\xA8", "\xC3\xA9", "?", "1", "0", "\xC3",
                                                 "[ 002 ] ", "aaaaaaaa", "b"});
    TTextPool pool;
    TWordBatch batch(pool);
    for (const auto& w : words) batch.Add(w);
    EXPECT_EQ(sortedOf(batch, pool), model(words));
  }
  // Through the filter, as a load takes them: a small load, then one with
  // enough distinct texts to be keyed and sorted on two threads, into a pool
  // that already holds texts of the first, with the filter hashing the words;
  // then one counted in two parts on two threads.
  TTextPool pool;
  TSecondHand second;
  for (const int count : {20000, 150000, 150001}) {
    const bool hashing = count > 20000, inParts = count == 150001;
    const Words words = randomWords(rng, count, {"a", "e", "\xC3\xA8", "\xC3\xA9", "\xC3\xB2", "\xC3",
                                                 "\xA9", "aaaaaaaa", "z", "qu"});
    std::string file;
    for (const auto& w : words) file += w + "\n";
    TWordBatch batch(pool, inParts ? &second : nullptr, 0);
    batch.Reserve(file.size());
    TLineFilter filter(hashing);
    for (std::size_t at = 0; at < file.size(); at += 4096) {
      filter.FeedBlock(file.data() + at, std::min<std::size_t>(4096, file.size() - at));
      batch.AddFiltered(filter);
    }
    filter.FinishBlock();
    batch.AddFiltered(filter);
    EXPECT_EQ(sortedOf(batch, pool), model(words)) << count << " words";
  }
  EXPECT_GT(pool.Size(), std::size_t{1} << 15);
}

TEST(SharedEntriesTest, ListsLoadedTogetherChangeApart) {
  TTempDir dir;
  TFakeForm form;
  form.Open(dir.Write("f", "b\na\na\nc\nc\nc\n"));
  form.lists.List_Parole_Singole.SetItemIndex(1);
  form.commands.B_Cancella_elementoClick();
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), (Words{"a", "b", "c", "c", "c"}));
  form.commands.B_Elimina_doppioniClick();
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), (Words{"a", "b", "c"}));
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), (Words{"a", "a", "b", "c", "c", "c"}));
  form.commands.B_Conta_ripetizioniClick();
  EXPECT_EQ(ItemsOf(form.lists.List_Conta_Parole_Ripetute),
            (Words{"[ 001 ] b", "[ 002 ] a", "[ 003 ] c"}));
  // A second load merges into both lists.
  form.Open(dir.Write("g", "b\n"));
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), (Words{"a", "b", "b", "c"}));
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), (Words{"a", "a", "b", "b", "c", "c", "c"}));
}

TEST(CountTest, VeryFrequentWordsStayInCountThenWordOrder) {
  // Counts from 65536 on are placed apart from the smaller ones.
  const std::vector<std::pair<std::string, int>> counts = {
      {"ape", 70000}, {"casa", 65537}, {"mare", 65536}, {"sole", 3}, {"zeta", 70000}, {"luna", 65535}};
  std::string file;
  for (const auto& [word, times] : counts)
    for (int i = 0; i < times; ++i) file += word + "\n";
  TTempDir dir;
  TFakeForm form;
  form.Open(dir.Write("f", file));
  form.commands.B_Elimina_doppioniClick();
  form.commands.B_Conta_ripetizioniClick();
  EXPECT_EQ(ItemsOf(form.lists.List_Conta_Parole_Ripetute),
            (Words{"[ 003 ] sole", "[ 65535 ] luna", "[ 65536 ] mare", "[ 65537 ] casa",
                   "[ 70000 ] ape", "[ 70000 ] zeta"}));
}

TEST(BigArrayTest, KeepsItsValuesWhenItGrowsPastTheLargeSize) {
  TBigArray<std::uint32_t> values;
  const std::size_t n = 3 * TBigArray<std::uint32_t>::kLarge / sizeof(std::uint32_t);
  for (std::uint32_t i = 0; i < n; ++i) values.push_back(i * 7);
  values.resize(n + 10);
  ASSERT_EQ(values.size(), n + 10);
  bool same = true;
  for (std::uint32_t i = 0; i < n; ++i) same = same && values[i] == i * 7;
  EXPECT_TRUE(same);
  for (std::size_t i = n; i < n + 10; ++i) EXPECT_EQ(values[i], 0u);
  values.reserve(4 * n);
  EXPECT_EQ(values[n - 1], (n - 1) * 7);
}

TEST(ShareOfReadTest, MovesHalfWayToEvenTimesWithinItsBounds) {
  using Times = TShareOfRead::Times;
  // Each filter takes 0.5 ms for 50 bytes: a byte moved changes the
  // difference by 0.02 ms.
  const struct {
    const char* what;
    Times times;
    int reads;
    double share;
  } cases[] = {
      {"even times leave it", {1.0, 1.0, 0.5, 0.5}, 1, 0.5},
      {"a slower calling thread gives half the way", {1.1, 1.0, 0.5, 0.5}, 1, 0.475},
      {"a slower second thread takes half the way", {1.0, 1.1, 0.5, 0.5}, 1, 0.525},
      {"a large gap moves at most one step", {10.0, 1.0, 0.5, 0.5}, 1, 0.5 - TShareOfRead::kMostStep},
      {"no filtering time tells nothing", {2.0, 1.0, 0.0, 0.0}, 1, 0.5},
      {"it stops at the least share", {10.0, 1.0, 0.5, 0.5}, 20, TShareOfRead::kLeast},
      {"it stops at the most share", {1.0, 10.0, 0.5, 0.5}, 20, TShareOfRead::kMost},
  };
  for (const auto& c : cases) {
    TShareOfRead share;
    for (int i = 0; i < c.reads; ++i) share.Follow(c.times, 50, 50);
    EXPECT_NEAR(share.Share(), c.share, 1e-9) << c.what;
  }

  // Reads left whole bring it back to the middle, and no further.
  TShareOfRead share;
  for (int i = 0; i < 20; ++i) share.Follow({1.0, 10.0, 0.5, 0.5}, 50, 50);
  share.Uncut();
  EXPECT_NEAR(share.Share(), TShareOfRead::kMost - TShareOfRead::kMostStep, 1e-9);
  for (int i = 0; i < 4; ++i) share.Uncut();
  EXPECT_EQ(share.Share(), 0.5);
  share.Uncut();
  EXPECT_EQ(share.Share(), 0.5);
}

}  // namespace
}  // namespace contaparole
