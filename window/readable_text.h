#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

namespace contaparole {

// The letters of a word a reader is given at most.
inline constexpr std::size_t kReadableLetters = 2000;

// An item's text as assistive technology gets it: `prefix` (a count entry's
// "[ 003 ] ") and the word, whose letters past kReadableLetters are left out
// and counted instead: "aaa…(+199998000 lettere)".  A word may be hundreds
// of megabytes long; sent whole it would outgrow the largest message the
// accessibility bus carries (128 MiB), and the bus would drop the program.
// `word` is well-formed UTF-8; the cut falls between two characters.
QString ReadableItemText(std::string_view prefix, std::string_view word);

}  // namespace contaparole
