#include "font_widths.h"

namespace contaparole {

std::shared_ptr<TTextWidths> TFontWidths::For(const QFont& font) {
  const QString key = TTextWidths::TextFont(font).key();
  if (std::shared_ptr<TTextWidths> known = byFont_[key].lock()) return known;
  auto widths = std::make_shared<TTextWidths>(pool_, font);
  byFont_[key] = widths;
  // Fonts no box uses any more are dropped as new ones come.
  std::erase_if(byFont_, [](const auto& entry) { return entry.second.expired(); });
  return widths;
}

}  // namespace contaparole
