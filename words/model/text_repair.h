#pragma once

#include <string>
#include <string_view>

namespace contaparole {

// Makes a word well-formed UTF-8 so that the lists hold text, never stray bytes.
//  - every well-formed character is kept as it is;
//  - a multi-byte character cut off by the end of the word is dropped;
//  - every other maximal run of bytes that belong to no well-formed character
//    becomes one '?'.
// So C3 -> "", C3 'b' -> "?b", 'a' 'b' C3 -> "ab", C3 C3 A8 -> "?è",
// A9 A9 'a' -> "?a", 'a' A9 -> "a?".  Well-formed input comes back unchanged.
std::string RepairUtf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsWellFormedUtf8(std::string_view bytes);

}  // namespace contaparole
