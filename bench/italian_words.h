#pragma once

#include <string>
#include <vector>

#include "corpus_random.h"

namespace contaparole {

// A made-up word of lowercase Italian-like syllables, now and then ending in an
// accented vowel (UTF-8) or carrying one of the rarer letters k j w y x.
std::string MakeItalianWord(TCorpusRandom& random, int syllables);

// `size` distinct words, shortest first so that the frequent ranks of a Zipf
// draw are short, as they are in real text.  The first ranks are real Italian
// function words.
std::vector<std::string> MakeVocabulary(std::size_t size, TCorpusRandom& random);

}  // namespace contaparole
