#pragma once

#include <cstdint>
#include <string_view>

namespace contaparole {

// The one order of every list, fixed and independent of the user's locale.
// Three levels, each deciding only when the earlier ones tie:
//  1. the texts as sequences of elements, where à è é ì ò ù count as their
//     plain vowel, every maximal run of ASCII digits is one element compared by
//     its numeric value ("[ 999 ]" < "[ 1000 ]"), and every other character is
//     compared by its code point ('?' before every letter); a text that runs
//     out first comes first, so the empty text is the smallest;
//  2. at the first element where they differ, the plain vowel before the
//     grave accent before the acute one ('e' < 'è' < 'é');
//  3. the bytes.
// Only identical texts compare equal.  Meant for well-formed UTF-8; a byte
// that starts no character is an element of its own, after every character.
// Returns <0, 0 or >0.
int CompareTexts(std::string_view a, std::string_view b);

// A number that orders like the texts as far as it goes:
// CollationKey(a) < CollationKey(b) implies CompareTexts(a, b) < 0.  Equal
// keys tell nothing.  Sorting by it first leaves few full comparisons.
// With `padded`, 16 bytes from the start of the text are readable (a text
// pool's texts have them), so that a word of letters is read at once.
std::uint64_t CollationKey(std::string_view text, bool padded = false);

}  // namespace contaparole
