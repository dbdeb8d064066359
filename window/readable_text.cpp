/*
 * Shortens a long word by scanning its bytes, so that only the kept part is converted to UTF-16.
 */
#include "readable_text.h"

#include <algorithm>

namespace contaparole {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

QString ReadableItemText(std::string_view prefix, std::string_view word) {
  // Where the letter after the last one given starts, if there is one.
  std::size_t cut = 0;
  std::size_t letters = 0;
  while (cut < word.size()) {
    // Stops on the first byte of letter 2001, past all bytes of letter 2000; a word of 2003
    // letters leaves 3 to count.
    if (StartsCharacter(word[cut]) && letters++ == kReadableLetters) break;
    ++cut;
  }
  QString text = QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()));
  text += QString::fromUtf8(word.data(), static_cast<qsizetype>(cut));
  if (cut == word.size()) return text;
  const auto left = std::count_if(word.begin() + static_cast<std::ptrdiff_t>(cut), word.end(), StartsCharacter);
  return text + QStringLiteral("…(+%1 lettere)").arg(left);
}

}  // namespace contaparole
