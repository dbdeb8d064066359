#include "count_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "collation.h"

namespace contaparole {
namespace {

TEST(CountEntryTest, ReadsOnlyTheTextsItWrites) {
  // Files never produce these texts ('[', digits and blanks are filtered
  // out), so only a list filled by hand meets the odd ones.
  const struct {
    const char* text;
    bool entry;
    std::uint32_t number;
    const char* word;
  } cases[] = {
      {"[ 007 ] x", true, 7, "x"},
      {"[ 000 ] ", true, 0, ""},
      {"[ 1234 ] casa", true, 1234, "casa"},
      {"[ 4294967294 ] x", true, 4294967294u, "x"},
      {"[ 0007 ] x", false, 0, ""},        // FormatCount never pads past three digits
      {"[ 12 ] x", false, 0, ""},          // nor writes fewer
      {"[ 4294967295 ] x", false, 0, ""},  // the number that marks no count
      {"[ 99999999999 ] x", false, 0, ""},
      {"[ 007 ] [ 008 ] x", false, 0, ""},  // one form only: the whole text is a word
      {"[ 007 ]x", false, 0, ""},
      {"[007] x", false, 0, ""},
      {"casa", false, 0, ""},
  };
  for (const auto& c : cases) {
    std::uint32_t number = 0;
    std::string_view word;
    ASSERT_EQ(ParseCountEntry(c.text, number, word), c.entry) << c.text;
    if (!c.entry) continue;
    EXPECT_EQ(number, c.number) << c.text;
    EXPECT_EQ(word, c.word) << c.text;
  }
}

TEST(CountEntryTest, WritesThreeDigitsOrMoreAndReadsThemBack) {
  for (const std::uint32_t n : {0u, 7u, 42u, 999u, 1000u, 1234u, 65536u, 4294967294u}) {
    const std::string entry = CountEntry(n, "àncora");
    std::uint32_t number = 0;
    std::string_view word;
    ASSERT_TRUE(ParseCountEntry(entry, number, word)) << entry;
    EXPECT_EQ(number, n);
    EXPECT_EQ(word, "àncora");
    EXPECT_EQ(entry, CountPrefix(n) + "àncora");
  }
  EXPECT_EQ(CountEntry(3, "casa"), "[ 003 ] casa");
  EXPECT_EQ(FormatCount(1234), "1234");
}

TEST(CountEntryTest, OrdersAsTheirTextsDo) {
  const struct {
    std::uint32_t a;
    const char* wordA;
    std::uint32_t b;
    const char* wordB;
  } pairs[] = {{3, "casa", 3, "mare"}, {999, "zebra", 1000, "ape"}, {7, "e", 7, "è"}, {12, "b", 12, "b"}};
  for (const auto& p : pairs) {
    const int expected = CompareTexts(CountEntry(p.a, p.wordA), CountEntry(p.b, p.wordB));
    const int got = CompareCountEntries(p.a, p.wordA, p.b, p.wordB);
    EXPECT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0)) << p.wordA << " " << p.wordB;
  }
}

}  // namespace
}  // namespace contaparole
