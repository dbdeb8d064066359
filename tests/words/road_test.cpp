// The structures of the load, thin and count road: the text pool and its
// staged texts, a worker's count table and the tables tallied together, the
// filter on every CPU tier, the sort, the shared entries of two lists and the
// count order for very frequent words.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "big_array.h"
#include "collation.h"
#include "count_table.h"
#include "cpu_tiers.h"
#include "fake_form.h"
#include "filter_lists.h"
#include "known_texts.h"
#include "line_filter.h"
#include "tallied_texts.h"
#include "temp_file.h"
#include "text_hash.h"
#include "text_pool.h"
#include "text_repair.h"

namespace contaparole {
namespace {

using namespace testing;  // TFakeForm, ItemsOf, TTempDir, Words

// Texts that a slot holding a length and part of a hash could confuse: NUL
// bytes, lengths around 8, 16 and 255, long texts with one head, accents.
Words trickyTexts() {
  Words texts = {"",          std::string("\0", 1), "a",         std::string("a\0", 2),
                 "abcdefg",   "abcdefgh",           "abcdefghi", std::string("abcdefgh\0", 9),
                 "perché",    "perche",             "\xC3\xA8",  std::string(15, 'q'),
                 std::string(16, 'q'), std::string(17, 'q')};
  for (const std::size_t n : {254, 255, 256, 300, 70000}) {
    texts.push_back(std::string(n, 'x'));
    texts.push_back(std::string(n - 1, 'x') + 'y');
  }
  // Enough of both kinds for either table to grow.
  for (int i = 0; i < 4000; ++i) {
    texts.push_back("precipitevol" + std::to_string(i));  // one head, many texts
    texts.push_back(std::to_string(i));
  }
  // Two texts that a slot cannot tell apart, with the same home in a table
  // of up to 2^20 homes or the next: the text itself must be compared.
  static const std::pair<std::string, std::string> sameSlot = [] {
    std::unordered_map<std::uint64_t, std::string> seen;
    for (int i = 0;; ++i) {
      std::string text = "c" + std::to_string(1000000000 + i);
      const std::uint64_t hash = HashText(text, false);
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

// Parts written at once through writers, texts given one after the other.
std::vector<std::unique_ptr<TTextSegment>> writtenAndAppended(const Words& texts, TTextId firstId,
                                                              unsigned offsetBits) {
  std::vector<std::unique_ptr<TTextSegment>> segments;
  const std::size_t half = texts.size() / 2;
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < half; ++i) bytes += texts[i].size();
  auto written = std::make_unique<TTextSegment>(firstId, half, bytes, offsetBits);
  // Two runs, written in turn as two threads would, their wraps in order.
  const std::size_t quarter = half / 2;
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < quarter; ++i) at += texts[i].size();
  TTextSegment::TWriter first(*written, 0, 0), second(*written, quarter, at);
  for (std::size_t i = quarter; i < half; ++i) second.Add(texts[i]);
  for (std::size_t i = 0; i < quarter; ++i) first.Add(texts[i]);
  written->AddWraps(first.wraps);
  written->AddWraps(second.wraps);
  segments.push_back(std::move(written));
  auto appended = std::make_unique<TTextSegment>(static_cast<TTextId>(firstId + half), offsetBits);
  for (std::size_t i = half; i < texts.size(); ++i) appended->Append(texts[i]);
  segments.push_back(std::make_unique<TTextSegment>(static_cast<TTextId>(firstId + half), offsetBits));  // empty
  segments.push_back(std::move(appended));
  return segments;
}

// A load's segments, as it writes them: parts written at once through
// writers, texts given one after the other, records that lie in memory
// written before (a header of 5 bytes before each text).
std::vector<std::unique_ptr<TTextSegment>> segmentsOf(const Words& texts, TTextId firstId, unsigned offsetBits) {
  std::vector<std::unique_ptr<TTextSegment>> segments;
  const std::size_t recorded = texts.size() / 4;
  TBigArray<char> records;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < recorded; ++i) bytes += 5 + texts[i].size();
  records.reserve(bytes + TTextSegment::kReadPast);
  for (std::size_t i = 0; i < recorded; ++i) {
    for (const char c : "head") records.push_back(c);
    for (const char c : texts[i]) records.push_back(c);
  }
  auto ofRecords =
      std::make_unique<TTextSegment>(firstId, TTextSegment::TRecords{std::move(records), 5, recorded}, offsetBits);
  std::uint64_t end = 0;
  for (std::size_t i = 0; i < recorded; ++i) ofRecords->AddRecordEnd(end += 5 + texts[i].size());
  segments.push_back(std::move(ofRecords));
  const Words rest(texts.begin() + static_cast<std::ptrdiff_t>(recorded), texts.end());
  for (auto& segment : writtenAndAppended(rest, static_cast<TTextId>(firstId + recorded), offsetBits))
    segments.push_back(std::move(segment));
  return segments;
}

TEST_P(TextPoolTest, GivesOneIdPerTextThroughEveryWayIn) {
  const Words texts = trickyTexts();
  const std::size_t interned = texts.size() / 3;
  const Words ofLoad(texts.begin() + static_cast<std::ptrdiff_t>(interned), texts.end());
  TTextPool pool(GetParam());
  std::vector<TTextId> ids;
  for (std::size_t i = 0; i < interned; ++i) ids.push_back(pool.Intern(texts[i]));
  for (std::size_t i = 0; i < interned; ++i) ASSERT_EQ(ids[i], i);
  // Staged: readable, but not counted yet.
  pool.Stage(segmentsOf(ofLoad, static_cast<TTextId>(interned), GetParam()));
  ASSERT_EQ(pool.Size(), interned);
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(pool.View(static_cast<TTextId>(i)), texts[i]) << i;
  pool.CommitStaged();
  ASSERT_EQ(pool.Size(), texts.size());
  for (const bool released : {false, true}) {
    if (released) pool.ReleaseIndex();
    for (std::size_t i = texts.size(); i-- > 0;)
      ASSERT_EQ(pool.Intern(texts[i]), i) << "text " << i << (released ? ", index rebuilt" : "");
    EXPECT_EQ(pool.Size(), texts.size());
  }
  // Dropped: nothing of it stays.
  pool.Stage(segmentsOf({"nuova", "altra"}, static_cast<TTextId>(pool.Size()), GetParam()));
  pool.DropStaged();
  EXPECT_EQ(pool.Intern("nuova"), texts.size());
  EXPECT_EQ(pool.View(static_cast<TTextId>(texts.size())), "nuova");

  const std::uint64_t generation = pool.Generation();
  pool.Clear();
  EXPECT_EQ(pool.Size(), 0u);
  EXPECT_NE(pool.Generation(), generation);
  EXPECT_EQ(pool.Intern(texts[5]), 0u);
}

// The tricky texts placed in a buffer as a filter lists them, with 16
// readable bytes past the last.
struct TPlaced {
  std::string bytes;
  std::vector<TPlacedWord> words;
};
TPlaced placed(const Words& texts) {
  TPlaced p;
  for (const std::string& t : texts) {
    p.words.push_back({HashText(t, false), static_cast<std::uint32_t>(p.bytes.size()), static_cast<std::uint32_t>(t.size())});
    p.bytes += t;
  }
  p.bytes.append(16, 'z');
  return p;
}

// Every text of a table with its copies, part by part: each text once, in
// the part its hash names.
std::map<std::string, std::uint32_t> contentsOf(TCountTable& table) {
  std::map<std::string, std::uint32_t> contents;
  for (unsigned part = 0; part < TCountTable::kParts; ++part) {
    table.ForEachTextIn(part, [&](std::string_view text, std::uint32_t copies, std::uint64_t hash) {
      EXPECT_EQ(TCountTable::PartOf(hash), part);
      EXPECT_EQ(hash, HashText(text, false));
      EXPECT_TRUE(contents.emplace(std::string(text), copies).second) << "twice: " << text.substr(0, 20);
    });
  }
  return contents;
}

TEST(CountTableTest, CountsEveryTextThroughEitherWayInAndTakesCopiesBack) {
  const Words texts = trickyTexts();
  const TPlaced p = placed(texts);
  TCountTable table;
  std::map<std::string, std::uint32_t> expected;
  // Text i counted i % 3 + 1 times, placed or one by one, so that the table
  // grows under both.  A filter places letters only: a text with a zero byte
  // comes in one by one.
  const auto placeable = [&](std::size_t i) { return texts[i].find('\0') == std::string::npos; };
  const auto countPlaced = [&](const std::vector<TPlacedWord>& group, int sign) {
    for (std::size_t at = 0; at < group.size(); at += 256)
      table.CountPlaced(p.bytes.data(), group.data() + at, std::min<std::size_t>(256, group.size() - at), sign);
  };
  for (int round = 0; round < 3; ++round) {
    std::vector<TPlacedWord> group;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (static_cast<int>(i % 3) < round) continue;
      ++expected[texts[i]];
      if (round == 1 || !placeable(i))
        table.CountText(texts[i]);
      else
        group.push_back(p.words[i]);
    }
    countPlaced(group, +1);
  }
  EXPECT_EQ(table.Texts(), texts.size());
  EXPECT_EQ(contentsOf(table), expected);
  // Taken back once each, and every third once more: never below none.
  std::vector<TPlacedWord> all;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (placeable(i))
      all.push_back(p.words[i]);
    else
      table.CountText(texts[i], -1);
  }
  countPlaced(all, -1);
  for (std::size_t i = 0; i < texts.size(); i += 3) table.CountText(texts[i], -1);
  for (std::size_t i = 0; i < texts.size(); ++i) expected[texts[i]] = static_cast<std::uint32_t>(i % 3);
  EXPECT_EQ(contentsOf(table), expected);
}

// Texts whose hashes share their top 16 bits, as a file could be made to
// hold: they all have the last home, however many homes there are, and one
// run of full slots past it, longer than the slots kept past the last home.
// Short (one number) and long (a record), both ways in: each is counted
// (growing the homes would not part them, and must not be tried for ever).
TEST(CountTableTest, TextsOfOneHomeAreAllCounted) {
  for (const std::size_t length : {6, 12}) {
    Words texts;
    for (std::uint64_t i = 0; texts.size() < 300; ++i) {
      std::string text(length, 'a');
      for (std::uint64_t v = i, at = 0; v > 0; v /= 26, ++at) text[at] = static_cast<char>('a' + v % 26);
      if (HashText(text, false) >> 48 == 0xFFFF) texts.push_back(text);
    }
    const TPlaced p = placed(texts);
    TCountTable table;
    table.CountPlaced(p.bytes.data(), p.words.data(), 150);
    for (std::size_t i = 150; i < texts.size(); ++i) table.CountText(texts[i]);
    table.CountPlaced(p.bytes.data(), p.words.data(), p.words.size());
    std::map<std::string, std::uint32_t> expected;
    for (const std::string& text : texts) expected[text] = 2;
    EXPECT_EQ(table.Texts(), texts.size()) << length << " bytes";
    EXPECT_EQ(contentsOf(table), expected) << length << " bytes";
  }
}

// The tables of three workers, or the one table of one, into a pool that
// holds some of their texts or none: every text comes once with its copies
// summed, the pool's texts keep their ids, and the new ones follow in the
// segments.  One table's records become a segment as they lie when no text
// is known and none is of 255 bytes or more.
TEST(TalliedTextsTest, PutsTheWorkersTablesTogetherAsOne) {
  const Words tricky = trickyTexts();
  Words notLong;
  std::copy_if(tricky.begin(), tricky.end(), std::back_inserter(notLong), [](const std::string& t) { return t.size() < 255; });
  ASSERT_LT(notLong.size(), tricky.size());
  const struct {
    std::size_t tables;
    bool someKnown;
    const Words& texts;
  } cases[] = {{3, true, tricky}, {3, false, tricky}, {1, true, tricky}, {1, false, tricky}, {1, false, notLong}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tables << " tables, " << (c.someKnown ? "some" : "none") << " known, "
                                    << c.texts.size() << " texts");
    const Words& texts = c.texts;
    TTextPool pool;
    std::map<std::string, TTextId> old;
    if (c.someKnown)
      for (std::size_t i = 0; i < texts.size(); i += 4) old[texts[i]] = pool.Intern(texts[i]);
    std::vector<TCountTable> tables(c.tables);
    std::map<std::string, std::uint32_t> expected;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      for (std::size_t t = 0; t < c.tables; ++t) {
        if (c.tables > 1 && (i + t) % 3 == 0) continue;  // each text in two tables of three
        tables[t].CountText(texts[i]);
        ++expected[texts[i]];
      }
    }
    // Counted and taken back, or only taken back: no text.
    for (const char* const text : {"soltanto", "precipitevolissimevolmente"}) {
      tables[0].CountText(text, +1);
      tables[0].CountText(text, -1);
    }
    tables[c.tables - 1].CountText("mai", -1);
    TWorkers workers(4);
    const TKnownTexts known(pool, workers, {});
    const TTextId first = static_cast<TTextId>(pool.Size());
    std::vector<TCountTable*> counted;
    for (TCountTable& table : tables) counted.push_back(&table);
    TTalliedTexts tallied;
    TallyTexts(counted, known, first, 32, workers, {}, tallied);
    pool.Stage(std::move(tallied.segments));
    std::map<std::string, std::uint32_t> got;
    std::set<TTextId> idsSeen;
    for (const TKeyedTexts& unit : tallied.keyed) {
      for (const TKeyed& k : unit) {
        const std::string text(pool.View(k.text));
        EXPECT_TRUE(got.emplace(text, k.copies).second) << "twice: " << text.substr(0, 20);
        EXPECT_EQ(k.key, CollationKey(text));
        EXPECT_TRUE(idsSeen.insert(k.text).second);
        if (const auto was = old.find(text); was != old.end()) EXPECT_EQ(k.text, was->second) << text.substr(0, 20);
        else EXPECT_GE(k.text, first);
      }
    }
    EXPECT_EQ(got, expected);
  }
}

// Parts unlike the ones a worker merged before: by quarters of the parts,
// each text in one table, then in every table, and so on, so that a
// worker's guess of a part's distinct texts, at first and then from its
// last part, falls short at the start of the first and third quarters, and
// its slots grow midway.
TEST(TalliedTextsTest, PartsUnlikeTheLastComeWholeToo) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < 20000; ++i) {
    std::string text;
    for (std::size_t n = i + 1; n > 0; n /= 26) text += static_cast<char>('a' + n % 26);
    texts.push_back(text);
  }
  for (const std::size_t workerCount : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << workerCount << " workers");
    std::vector<TCountTable> tables(8);
    std::map<std::string, std::uint32_t> expected;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const bool everywhere = TCountTable::PartOf(HashText(texts[i], false)) / (TCountTable::kParts / 4) % 2 == 1;
      for (std::size_t t = 0; t < tables.size(); ++t) {
        if (!everywhere && i % tables.size() != t) continue;
        tables[t].CountText(texts[i]);
        ++expected[texts[i]];
      }
    }
    TTextPool pool;
    TWorkers workers(workerCount);
    const TKnownTexts known(pool, workers, {});
    std::vector<TCountTable*> counted;
    for (TCountTable& table : tables) counted.push_back(&table);
    TTalliedTexts tallied;
    TallyTexts(counted, known, 0, 32, workers, {}, tallied);
    pool.Stage(std::move(tallied.segments));
    std::map<std::string, std::uint32_t> got;
    for (const TKeyedTexts& unit : tallied.keyed)
      for (const TKeyed& k : unit) EXPECT_TRUE(got.emplace(std::string(pool.View(k.text)), k.copies).second);
    EXPECT_EQ(got, expected);
  }
}

TEST(LineFilterTest, MarksTheWordsThatHoldBytesAbove127WhateverTheBlockSize) {
  for (const TCpuTier tier : TiersHere()) {
    const TTierFor scope(tier);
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
      EXPECT_EQ(got, expected) << "blocks of " << block << ", " << TierName(tier);
    }
  }
}

// What a hashing filter hands on for `file` fed in one block.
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
  for (const TCpuTier tier : TiersHere()) {
    const TTierFor scope(tier);
    for (const bool hashing : {false, true}) {
      TLineFilter filter(hashing);
      filter.FeedBlock(file.data(), file.size());
      ASSERT_EQ(filter.WordCount(), words.size());
      std::size_t wrong = 0;
      for (std::size_t i = 0; i < words.size(); ++i)
        wrong += filter.IsMalformed(i) == IsWellFormedUtf8(words[i]);
      EXPECT_EQ(wrong, 0u) << TierName(tier);
      if (!hashing) continue;
      // Every word listed once: placed when well-formed, apart when not.
      EXPECT_TRUE(ListsOf(filter) == ExpectedLists(filter)) << TierName(tier);
    }
  }
}

// Mostly well-formed words of 0 to about 30 bytes side by side, so that most
// groups of eight have several words in each part and some have a word too
// long to go eight at a time; and, first, words that are well-formed or
// malformed by a 0xC3 at a place where a check eight words at a time could
// miss it: the 8th byte, the 16th.
TEST(LineFilterTest, HashesManyWordsAtATimeAsOneByOne) {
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
  const auto portable = [&] {
    const TTierFor scope(TCpuTier::Portable);
    return hashedLists(file);
  }();
  for (const TCpuTier tier : TiersHere()) {
    const TTierFor scope(tier);
    EXPECT_TRUE(hashedLists(file) == portable) << TierName(tier);
  }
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

TEST(LineFilterTest, TakesWholeLinesManyBytesAtATimeAsItWouldOneByOne) {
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
      const auto portable = [&] {
        const TTierFor scope(TCpuTier::Portable);
        return filtered(files[file], block);
      }();
      for (const TCpuTier tier : TiersHere()) {
        const TTierFor scope(tier);
        ASSERT_EQ(filtered(files[file], block), portable) << "file " << file << ", blocks of " << block << ", " << TierName(tier);
      }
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

class SortEveryWayTest : public ::testing::TestWithParam<TLoadWay> {};

INSTANTIATE_TEST_SUITE_P(, SortEveryWayTest, ::testing::ValuesIn(LoadWays()), LoadWayName);

// Loaded every way, into empty lists and then into lists that hold some of
// the texts: the distinct texts in list order with their copies, as a plain
// model counts them.
TEST_P(SortEveryWayTest, SortsAndCountsLikeThePlainModel) {
  std::mt19937 rng(5);
  TTempDir dir;
  TFakeForm form(GetParam());
  Words all;
  for (const int count : {20000, 150000}) {
    const Words words = randomWords(rng, count, {"a", "e", "\xC3\xA8", "\xC3\xA9", "\xC3\xB2", "\xC3",
                                                 "\xA9", "aaaaaaaa", "z", "qu"});
    std::string file;
    for (const auto& w : words) file += w + "\n";
    form.Open(dir.Write("parole.txt", file));
    all.insert(all.end(), words.begin(), words.end());
    std::vector<std::pair<std::string, std::uint32_t>> listed;
    form.lists.List_Parole_Ripetute.ForEachEntry([&](const TWordEntry& e) {
      listed.emplace_back(form.lists.List_Parole_Ripetute.TextOf(e), e.copies);
    });
    EXPECT_EQ(listed, model(all)) << count << " words";
  }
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

}  // namespace
}  // namespace contaparole
