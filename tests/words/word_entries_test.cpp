/*
 * Checks how an array of word entries picks its storage layout and gives the entries back
 * unchanged. Entries go in at once through From or one by one through push_back, and are read back
 * by index or through a run over part of the array.
 */
#include "word_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace contaparole {
namespace {

std::vector<TWordEntry> Read(const TEntryArray& array) {
  std::vector<TWordEntry> entries;
  for (std::size_t i = 0; i < array.size(); ++i) entries.push_back(array[i]);
  return entries;
}

TEST(WordEntriesTest, KeepsEachSetInTheNarrowestLayoutThatHoldsIt) {
  // Copies serves entries without a third value, Numbers those with one copy each, and Full a mix
  // that needs both values.
  const struct {
    const char* what;
    std::vector<TWordEntry> entries;
    TEntryLayout layout;
  } cases[] = {
      {"nothing", {}, TEntryLayout::Copies},
      {"plain words", {{0, 1}, {1, 7}, {2, UINT32_MAX}}, TEntryLayout::Copies},
      {"count entries of one copy", {{0, 1, 3}, {1, 1, 0}, {2, 1, UINT32_MAX - 1}}, TEntryLayout::Numbers},
      {"plain words and count entries, one copy each", {{0, 1}, {1, 1, 5}}, TEntryLayout::Numbers},
      {"a count entry of two copies", {{0, 1, 3}, {1, 2, 3}}, TEntryLayout::Full},
      {"a word of two copies beside a count entry", {{0, 2}, {1, 1, 3}}, TEntryLayout::Full},
  };
  for (const auto& c : cases) {
    const TEntryArray array = TEntryArray::From(c.entries);
    EXPECT_EQ(array.layout(), c.layout) << c.what;
    EXPECT_EQ(Read(array), c.entries) << c.what;
  }
}

TEST(WordEntriesTest, AnEntryThatDoesNotFitWidensTheArrayKeepingTheOthers) {
  TEntryArray array;
  std::vector<TWordEntry> expected;
  for (std::uint32_t i = 0; i < 1000; ++i) expected.push_back({i, i + 1});
  for (const TWordEntry& e : expected) array.push_back(e);
  EXPECT_EQ(array.layout(), TEntryLayout::Copies);
  // This entry has four copies and also a number, so neither narrow layout can hold it; the 1000
  // entries before it must survive the change.
  expected.push_back({1000, 4, 12});
  expected.push_back({1001, 1});
  array.push_back(expected[1000]);
  array.push_back(expected[1001]);
  EXPECT_EQ(array.layout(), TEntryLayout::Full);
  EXPECT_EQ(Read(array), expected);
}

TEST(WordEntriesTest, ARunReadOneCopyEachKeepsTextsAndNumbers) {
  const TEntryArray array = TEntryArray::From(std::vector<TWordEntry>{{4, 9, 2}, {5, 1, 3}});
  const TEntryRun run = array.Run(1, 1, /*oneCopyEach=*/true);
  ASSERT_EQ(run.size(), 1u);
  EXPECT_EQ(run[0], (TWordEntry{5, 1, 3}));
  // The run reports one copy where the array holds 9, and the array itself keeps the 9.
  EXPECT_EQ(array.Run(0, 2, true)[0], (TWordEntry{4, 1, 2}));
  EXPECT_EQ(array[0], (TWordEntry{4, 9, 2}));
}

}  // namespace
}  // namespace contaparole
