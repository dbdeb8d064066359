#include "collation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace contaparole {
namespace {

// Each row is in strictly ascending order.
const std::vector<std::vector<std::string>> kAscending = {
    {"ape", "bar", "e", "è", "é", "essere"},
    {"perche", "perché", "perchi"},
    {"", "?", "?a", "a", "à", "ab", "àb", "b"},
    {"citta", "città", "cittadino"},
    {"[ 000 ] ", "[ 000 ] a", "[ 007 ] casa", "[ 042 ] casa", "[ 999 ] zzz", "[ 1000 ] casa",
     "[ 1234 ] ape"},
    {"a01", "a1", "a2", "a10", "a10b"},
};

TEST(CollationTest, OrdersAsAnItalianReaderExpects) {
  for (const auto& row : kAscending) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      for (std::size_t j = 0; j < row.size(); ++j) {
        const int c = CompareTexts(row[i], row[j]);
        const int expected = i < j ? -1 : (i > j ? 1 : 0);
        EXPECT_EQ((c > 0) - (c < 0), expected) << "'" << row[i] << "' vs '" << row[j] << "'";
      }
    }
  }
}

// Short texts over an alphabet that exercises every rule: accents, digits,
// '?', multi-byte characters and stray bytes.
std::string randomText(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {
      "a", "e", "è", "é", "à", "o", "ò", "?", "0", "1", "9", " ", "[", "z", "\xC3", "\xA8", "ß", "\x01"};
  std::string text;
  const int length = std::uniform_int_distribution<int>(0, 4)(rng);
  for (int i = 0; i < length; ++i)
    text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
  return text;
}

int sgn(int c) { return (c > 0) - (c < 0); }

TEST(CollationTest, IsATotalOrderWhereOnlyIdenticalTextsAreEqual) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    const std::string a = randomText(rng), b = randomText(rng), c = randomText(rng);
    const int ab = sgn(CompareTexts(a, b)), ba = sgn(CompareTexts(b, a));
    ASSERT_EQ(ab, -ba) << a << " | " << b;
    ASSERT_EQ(ab == 0, a == b) << a << " | " << b;
    const int bc = sgn(CompareTexts(b, c)), ac = sgn(CompareTexts(a, c));
    if (ab <= 0 && bc <= 0) {
      ASSERT_LE(ac, 0) << a << " | " << b << " | " << c;
    }
    if (CollationKey(a) < CollationKey(b)) {
      ASSERT_LT(ab, 0) << a << " | " << b;
    }
  }
}

// Words of letters share long beginnings, so keys that reach their ninth to
// twelfth letters decide most pairs; a key must never contradict the order
// there either, nor where a sign, a digit or a stray byte stops it.
TEST(CollationTest, KeyOfLongWordsNeverContradictsTheOrder) {
  // The signs just before 'a' and just after 'z' try the key's bounds.
  static const std::vector<std::string> pieces = {"a", "b", "e", "è", "é", "z",
                                                  "\xC3", "1", "A", "~", "`", "{"};
  std::mt19937 rng(11);
  const auto piece = [&] {
    // Mostly letters: the last six pieces are rare.
    const std::size_t i = std::uniform_int_distribution<std::size_t>(0, 41)(rng);
    return pieces[i < 36 ? i % 6 : i - 30];
  };
  for (int round = 0; round < 20000; ++round) {
    std::string a;
    const int length = std::uniform_int_distribution<int>(6, 15)(rng);
    for (int i = 0; i < length; ++i) a += piece();
    // b keeps a beginning of a, cut anywhere (even inside a character).
    std::string b = a.substr(0, std::uniform_int_distribution<std::size_t>(0, a.size())(rng));
    const int more = std::uniform_int_distribution<int>(0, 4)(rng);
    for (int i = 0; i < more; ++i) b += piece();
    const int ab = sgn(CompareTexts(a, b));
    if (CollationKey(a) < CollationKey(b)) {
      ASSERT_LT(ab, 0) << a << " | " << b;
    }
    // Read 16 bytes at once, the key is the same.
    const std::string padded = a + std::string(16, 'z');
    ASSERT_EQ(CollationKey(std::string_view(padded).substr(0, a.size()), /*padded=*/true), CollationKey(a)) << a;
    if (CollationKey(b) < CollationKey(a)) {
      ASSERT_GT(ab, 0) << a << " | " << b;
    }
  }
}

}  // namespace
}  // namespace contaparole
