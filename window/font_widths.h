#pragma once

#include <QFont>
#include <QString>
#include <map>
#include <memory>

#include "text_widths.h"

namespace contaparole {

// The widths of one pool's texts, one TTextWidths per font: boxes that draw
// with the same font share its widths, and a box whose font changes takes
// the widths of its new font without disturbing the others.  A font's widths
// go when the last box drawing with it lets them go.
class TFontWidths {
 public:
  explicit TFontWidths(const TTextPool& pool) : pool_(pool) {}

  // The widths for `font` as the boxes draw it (TTextWidths::TextFont).
  std::shared_ptr<TTextWidths> For(const QFont& font);

 private:
  const TTextPool& pool_;
  std::map<QString, std::weak_ptr<TTextWidths>> byFont_;  // by QFont::key()
};

}  // namespace contaparole
