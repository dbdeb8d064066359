#include "text_width_meter.h"

#include <QString>

namespace contaparole {

namespace {

// Decodes the character at text[i] and moves i past it.  The lists hold
// well-formed UTF-8; a stray byte still counts as one replacement character.
char32_t nextCharacter(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
  i += length;
  return c;
}

}  // namespace

TTextWidthMeter::TTextWidthMeter(const QFont& font) : metrics_(font), basicPlane_(0x10000, -1) {}

int TTextWidthMeter::Width(std::string_view utf8) {
  int width = 0;
  for (std::size_t i = 0; i < utf8.size();) width += advance(nextCharacter(utf8, i));
  return width;
}

int TTextWidthMeter::advance(char32_t c) {
  if (c < basicPlane_.size()) {
    int& known = basicPlane_[c];
    if (known < 0) known = metrics_.horizontalAdvance(QString::fromUcs4(&c, 1));
    return known;
  }
  auto [it, added] = otherPlanes_.try_emplace(c, 0);
  if (added) it->second = metrics_.horizontalAdvance(QString::fromUcs4(&c, 1));
  return it->second;
}

}  // namespace contaparole
