#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace contaparole {

// An entry of the repetition list: "[ " + its number + " ] " + a word, as in
// '[ 003 ] casa'.  The number shows three digits below 1000 ("007") and all
// of its digits from there on ("1234").  These texts are made, read and
// ordered here only.

// The number as the entry shows it: "007", "1234".
std::string FormatCount(std::uint32_t number);
// What stands before the word: "[ 007 ] ".
std::string CountPrefix(std::uint32_t number);
// The whole entry: "[ 007 ] casa".
std::string CountEntry(std::uint32_t number, std::string_view word);

// Every entry sorts (CompareTexts) at or after the first of these texts and
// before the second, since no number reaches 4294967295: a list holds an
// entry only where it holds an item between them.
std::string_view CountEntriesFrom();
std::string_view CountEntriesBefore();

// Whether a text could be an entry at all (a cheap test before ParseCountEntry).
inline bool MayBeCountEntry(std::string_view text) { return text.substr(0, 2) == "[ "; }

// The number and the word of a text that is exactly CountEntry(number, word)
// for a number below UINT32_MAX and a word that is not itself an entry, so
// that every text reads one way only; false for every other text.
bool ParseCountEntry(std::string_view text, std::uint32_t& number, std::string_view& word);

// How two entries compare under CompareTexts, without making their texts:
// up to the number they are the same, and the number's digits are one element
// of the order, so the numbers decide, then the words.  <0, 0 or >0.
int CompareCountEntries(std::uint32_t numberA, std::string_view wordA, std::uint32_t numberB,
                        std::string_view wordB);

}  // namespace contaparole
