/*
 * Makes up Italian-looking words from syllables and gathers them into a vocabulary without
 * repeats. All choices come from the caller's generator, so the same generator state gives the
 * same words, and adding, dropping or reordering a draw changes every word after it. The
 * vocabulary opens with a fixed table of real words, and the made-up ones follow by length.
 */
#include "italian_words.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace contaparole {

namespace {

// Position matters: a word's first syllable draws from the first 34 entries, later syllables from
// all 48. The three empty entries let a syllable start with its vowel, 3 times in 34 at the start
// of a word.
const char* const kOnsets[] = {
    "",  "",   "",   "b",  "c",  "d",  "f",  "g",  "l",  "m",  "n",  "p",
    "r", "s",  "t",  "v",  "z",  "ch", "gh", "gl", "gn", "sc", "st", "tr",
    "pr", "br", "cr", "dr", "fr", "gr", "pl", "cl", "sp", "qu", "ll", "tt",
    "ss", "rr", "nn", "zz", "mm", "pp", "cc", "nt", "nd", "rt", "rm", "sb",
};
// The onsets before "ll" may also start a word.
constexpr std::size_t kInitialOnsets = 34;
// Repeats act as weights: u comes up once in nine draws, the other vowels twice.
const char* const kVowels[] = {"a", "e", "i", "o", "u", "a", "e", "i", "o"};
const char* const kAccented[] = {"\xC3\xA0", "\xC3\xA8", "\xC3\xA9",
                                 "\xC3\xAC", "\xC3\xB2", "\xC3\xB9"};
const char* const kRare[] = {"k", "j", "w", "y", "x"};
const char* const kCodas[] = {"n", "r", "l", "s"};

// The most frequent words of Italian text, roughly in order.
const char* const kFunctionWords[] = {
    "di",    "e",    "il",   "la",    "che",   "a",     "\xC3\xA8", "per",
    "un",    "in",   "non",  "i",     "si",    "una",   "le",       "del",
    "da",    "con",  "mi",   "ma",    "lo",    "della", "al",       "ha",
    "come",  "pi\xC3\xB9", "ci", "anche", "sono", "gli", "se", "perch\xC3\xA9",
    "nel",   "io",   "tu",   "ne",    "era",   "cos\xC3\xAC", "gi\xC3\xA0",
    "citt\xC3\xA0", "per\xC3\xB2", "pu\xC3\xB2", "poi", "quando", "essere",
};

template <class T, std::size_t N>
const T& Pick(TCorpusRandom& random, const T (&items)[N]) {
  return items[random.Below(N)];
}

}  // namespace

std::string MakeItalianWord(TCorpusRandom& random, int syllables) {
  std::string word;
  for (int i = 0; i < syllables; ++i) {
    const bool last = i + 1 == syllables;
    // Double consonants and the like ("ll", "nt") only inside a word.
    word += kOnsets[random.Below(i == 0 ? kInitialOnsets : std::size(kOnsets))];
    if (random.Chance(0.01)) word += Pick(random, kRare);
    if (last && random.Chance(0.05)) {
      word += Pick(random, kAccented);
    } else {
      word += Pick(random, kVowels);
      // Codas are kept off the last syllable, so a word of one or more syllables ends in a vowel.
      if (!last && random.Chance(0.1)) word += Pick(random, kCodas);
    }
  }
  return word;
}

std::vector<std::string> MakeVocabulary(std::size_t size, TCorpusRandom& random) {
  std::vector<std::string> words;
  std::unordered_set<std::string> seen;
  for (const char* word : kFunctionWords) {
    // A size smaller than the table returns just its first entries.
    if (words.size() == size) return words;
    if (seen.insert(word).second) words.emplace_back(word);
  }
  const std::size_t common = words.size();
  while (words.size() < size) {
    // Mostly two to four syllables, as in running text.
    static const int kSyllables[] = {1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5};
    std::string word = MakeItalianWord(random, Pick(random, kSyllables));
    if (seen.insert(word).second) words.push_back(std::move(word));
  }
  // Starts after the table's words, which keep their ranks. Stable, so words of equal length stay
  // in the order drawn whatever the library's sort; the length is in bytes, so an accented vowel
  // counts as two.
  std::stable_sort(words.begin() + common, words.end(),
                   [](const std::string& a, const std::string& b) {
                     return a.size() < b.size();
                   });
  return words;
}

}  // namespace contaparole
