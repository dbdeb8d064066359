#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace contaparole::utf8 {

// What stands at one position of a byte string.
struct Step {
  enum Kind { Character, Truncated, Malformed } kind;
  std::size_t length;   // bytes taken: the character, or the malformed piece
  char32_t codePoint;   // for Character
};

// Decodes the well-formed character at `at`; otherwise tells whether the
// bytes are a valid start cut off by the end (Truncated) or the length of the
// maximal piece that can start no character (Malformed, at least one byte).
inline Step Decode(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {Step::Character, 1, lead};
  std::size_t need;
  unsigned char low = 0x80, high = 0xBF;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Step::Malformed, 1, 0};
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (at + i >= s.size()) return {Step::Truncated, s.size() - at, 0};
    const unsigned char c = byte(at + i);
    if (c < low || c > high) return {Step::Malformed, i, 0};
    low = 0x80, high = 0xBF;
    cp = (cp << 6) | (c & 0x3F);
  }
  return {Step::Character, need + 1, cp};
}

}  // namespace contaparole::utf8
