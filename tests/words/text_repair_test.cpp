#include "text_repair.h"

#include <gtest/gtest.h>

#include <random>

namespace contaparole {
namespace {

struct RepairCase {
  const char* bytes;
  const char* text;
};

TEST(TextRepairTest, EachMalformedPieceBecomesOneQuestionMark) {
  const RepairCase cases[] = {
      {"\xC3", ""},                   // cut off by the end: dropped
      {"\xC3" "b", "?b"},             // lead byte without its continuation
      {"ab\xC3", "ab"},
      {"\xC3\xC3\xA8", "?è"},         // one bad byte, then a whole 'è'
      {"\xA9\xA9" "a", "?a"},         // a run of strays is one piece
      {"a\xA9", "a?"},                // a stray continuation at the end stays
      {"\xA9\xC3", "?"},
      {"\xC3\xA9\xA9\xC3\xA0", "é?à"},
      {"\xE0\x80\x80", "?"},          // overlong form
      {"\xED\xA0\x80" "x", "?x"},     // surrogate
      {"\xF4\x90\x80\x80", "?"},      // above U+10FFFF
      {"\xF0\x9F\x98", ""},           // a four-byte character cut short
      {"perché", "perché"},
  };
  for (const auto& c : cases) EXPECT_EQ(RepairUtf8(c.bytes), c.text) << c.bytes;
}

TEST(TextRepairTest, OutputIsWellFormedAndWellFormedInputIsUnchanged) {
  std::mt19937 rng(11);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(std::uniform_int_distribution<int>(0, 8)(rng), '\0');
    for (char& b : bytes) b = static_cast<char>(std::uniform_int_distribution<int>(0x60, 0xFF)(rng));
    const std::string text = RepairUtf8(bytes);
    ASSERT_TRUE(IsWellFormedUtf8(text));
    ASSERT_EQ(RepairUtf8(text), text);
    if (IsWellFormedUtf8(bytes)) {
      ASSERT_EQ(text, bytes);
    }
  }
}

}  // namespace
}  // namespace contaparole
