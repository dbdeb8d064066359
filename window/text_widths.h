#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text_pool.h"
#include "word_list.h"

namespace contaparole {

// Decodes the character at text[i] and moves i past it.  The lists hold
// well-formed UTF-8; a stray byte still counts as one replacement character.
// Inline: a load measures every character of its texts with it.
inline char32_t NextCharacter(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) [[likely]] {
    ++i;
    return lead;
  }
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
  i += length;
  return c;
}

// The width of a UTF-8 text as the sum of advance(c) over its characters; a
// stray byte counts as one replacement character.
template <class Advance>
std::int64_t SumOfAdvances(std::string_view text, Advance&& advance) {
  std::int64_t width = 0;
  for (std::size_t i = 0; i < text.size();) width += advance(NextCharacter(text, i));
  return width;
}

// Widths of the lists' texts in one font, as the sum of their characters'
// advances, never by laying out a whole text: a text of megabytes would
// take seconds to shape.  Widths are in 64ths of a pixel, the unit in which
// Qt lays out text, so that a sum is exactly where Qt's own layout puts the
// next character; that holds for a font that draws each character with its
// own advance, with no kerning and no shaping between neighbours
// (TextFont()), which is the font the list boxes draw with.
//
// Each character is asked of the font once.  A count entry is its prefix
// plus its word.  A text is measured when asked, with nothing kept, but a
// long one keeps its width and where every kCheckpointBytes-th byte lies, so
// that the characters in sight are found without walking the text from its
// start.  The widths of many items at once (a load's) are measured off the
// window's thread by TWidestPreview, the same way.
//
// Memory: 16 bytes per kCheckpointBytes of the long texts measured.
class TTextWidths {
 public:
  static constexpr int kUnitsPerPixel = 64;

  // `font` as the lists draw it: every character at its own advance.
  static QFont TextFont(QFont font);

  // Measures with TextFont(font).
  TTextWidths(const TTextPool& pool, const QFont& font);

  const QFont& Font() const { return font_; }

  // A character's advance in units, laid out as a text of one character, as
  // Qt lays out each of a text's.
  static int UnitsOf(const QFontMetricsF& metrics, char32_t c);

  // The widest of an add in this font, measured off the window's thread
  // (TWidestPreview); made when first asked, on the window's thread.
  std::shared_ptr<const TAddPreview> Preview();

  // The width of an item's text (count prefix and word), in units.
  std::int64_t Width(const TWordEntry& entry);

  // The characters of an item's text that overlap the units [left, right)
  // of the text, and where the first of them starts, in units.
  struct TSlice {
    QString text;
    std::int64_t x = 0;
  };
  TSlice Slice(const TWordList& list, const TWordEntry& entry, std::int64_t left, std::int64_t right);

  // Drops the widths of texts the pool no longer holds (after its Clear).
  // Width and Slice do so too, but only when next asked.
  void FollowPool();

 private:
  static constexpr std::size_t kCheckpointBytes = 4096;
  struct TCheckpoints {
    std::int64_t width = 0;         // the whole text's
    std::vector<std::int64_t> x;  // x[k]: where the character at or after byte k * kCheckpointBytes starts
    std::vector<std::size_t> byte;  // that character's byte
  };

  int advance(char32_t c);
  std::int64_t measure(std::string_view text);
  std::int64_t prefixWidth(std::uint32_t number);
  std::int64_t wordWidth(TTextId id);
  std::int64_t measureLong(TTextId id);

  const TTextPool& pool_;
  const QFont font_;
  const QFontMetricsF metrics_;
  std::vector<int> basicPlane_;  // -1: not asked yet
  std::unordered_map<char32_t, int> otherPlanes_;
  std::uint64_t poolGeneration_;
  std::unordered_map<TTextId, TCheckpoints> longTexts_;
  std::shared_ptr<const TAddPreview> preview_;
  struct {
    std::uint32_t number = kNotCounted;
    std::int64_t width = 0;
  } lastPrefix_;
};

}  // namespace contaparole
