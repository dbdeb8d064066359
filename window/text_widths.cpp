#include "text_widths.h"

#include <algorithm>
#include <cmath>

#include "count_entry.h"
#include "widest_preview.h"

namespace contaparole {

QFont TTextWidths::TextFont(QFont font) {
  // Kerning and shaping would move a character by its neighbours: the sum of
  // advances would no longer be where Qt draws it.  The lists' letters need
  // neither.
  font.setKerning(false);
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
  return font;
}

TTextWidths::TTextWidths(const TTextPool& pool, const QFont& font)
    : pool_(pool),
      font_(TextFont(font)),
      metrics_(font_),
      basicPlane_(0x10000, -1),
      poolGeneration_(pool.Generation()) {}

int TTextWidths::UnitsOf(const QFontMetricsF& metrics, char32_t c) {
  return static_cast<int>(std::lround(metrics.horizontalAdvance(QString::fromUcs4(&c, 1)) * kUnitsPerPixel));
}

std::shared_ptr<const TAddPreview> TTextWidths::Preview() {
  if (!preview_) preview_ = std::make_shared<TWidestPreview>(font_);
  return preview_;
}

int TTextWidths::advance(char32_t c) {
  if (c < basicPlane_.size()) {
    int& known = basicPlane_[c];
    if (known < 0) known = UnitsOf(metrics_, c);
    return known;
  }
  if (const auto known = otherPlanes_.find(c); known != otherPlanes_.end()) return known->second;
  const int width = UnitsOf(metrics_, c);
  otherPlanes_.emplace(c, width);
  return width;
}

std::int64_t TTextWidths::measure(std::string_view text) {
  std::int64_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Most letters are ASCII: their advances are at hand without decoding.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80 && basicPlane_[byte] >= 0) {
      width += basicPlane_[byte];
      ++i;
    } else {
      width += advance(NextCharacter(text, i));
    }
  }
  return width;
}

void TTextWidths::FollowPool() {
  // After the pool was cleared its ids name other texts.
  if (pool_.Generation() == poolGeneration_) return;
  longTexts_.clear();
  poolGeneration_ = pool_.Generation();
}

std::int64_t TTextWidths::measureLong(TTextId id) {
  const std::string_view text = pool_.View(id);
  // One walk gives the width and the checkpoints.
  TCheckpoints points;
  const std::size_t count = text.size() / kCheckpointBytes + 1;
  points.x.reserve(count);
  points.byte.reserve(count);
  std::int64_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    // A checkpoint at the first character from each step on, then the
    // stretch up to the next step measured as a whole.
    points.x.push_back(width);
    points.byte.push_back(i);
    std::size_t end = std::min(text.size(), points.x.size() * kCheckpointBytes);
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    width += measure(text.substr(i, end - i));
    i = end;
  }
  points.width = width;
  longTexts_.insert_or_assign(id, std::move(points));
  return width;
}

std::int64_t TTextWidths::wordWidth(TTextId id) {
  FollowPool();
  const std::string_view text = pool_.View(id);
  if (text.size() <= kCheckpointBytes) return measure(text);
  if (const auto found = longTexts_.find(id); found != longTexts_.end()) return found->second.width;
  return measureLong(id);
}

std::int64_t TTextWidths::prefixWidth(std::uint32_t number) {
  // A count list is ordered by number: runs of one number are the rule, so
  // the prefix is made and measured once per run.
  if (number != lastPrefix_.number) lastPrefix_ = {number, measure(CountPrefix(number))};
  return lastPrefix_.width;
}

std::int64_t TTextWidths::Width(const TWordEntry& entry) {
  const std::int64_t word = wordWidth(entry.text);
  if (entry.number == kNotCounted) return word;
  return prefixWidth(entry.number) + word;
}

TTextWidths::TSlice TTextWidths::Slice(const TWordList& list, const TWordEntry& entry,
                                       std::int64_t left, std::int64_t right) {
  TSlice slice;
  if (right <= left) return slice;
  bool started = false;
  std::int64_t x = 0;
  // Appends the characters of `text` from byte `from` (starting at x) that
  // overlap [left, right); false once past `right`.
  const auto take = [&](std::string_view text, std::size_t from) {
    std::size_t begin = from;
    std::size_t i = from;
    while (i < text.size()) {
      if (x >= right) break;
      const std::size_t at = i;
      const std::int64_t next = x + advance(NextCharacter(text, i));
      if (!started) {
        if (next > left) {
          started = true;
          slice.x = x;
          begin = at;
        }
      }
      x = next;
    }
    if (started) slice.text += QString::fromUtf8(text.data() + begin, static_cast<qsizetype>(i - begin));
    return x < right;
  };

  const std::string prefix = list.PrefixOf(entry);
  if (!prefix.empty()) {
    const std::int64_t before = measure(prefix);
    if (left < before) {
      if (!take(prefix, 0)) return slice;
    }
    x = before;
  }
  const std::string_view word = list.WordOf(entry);
  std::size_t from = 0;
  if (!started && left > x && word.size() > kCheckpointBytes) {
    wordWidth(entry.text);  // measures it, and makes its checkpoints, once
    if (const auto found = longTexts_.find(entry.text); found != longTexts_.end()) {
      const TCheckpoints& points = found->second;
      const std::int64_t wordLeft = left - x;
      const auto k = std::upper_bound(points.x.begin(), points.x.end(), wordLeft) - points.x.begin();
      if (k > 0) {
        x += points.x[k - 1];
        from = points.byte[k - 1];
      }
    }
  }
  take(word, from);
  return slice;
}

}  // namespace contaparole
