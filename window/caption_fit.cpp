#include "caption_fit.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace contaparole {

QFont CondensedToFit(QFont font, const QString& text, double room) {
  const auto width = [&] { return QFontMetricsF(font).horizontalAdvance(text); };
  const double natural = width();
  if (natural <= room) return font;
  // A first guess from the widths, then narrower until it fits.
  for (int stretch = static_cast<int>(std::floor(100.0 * room / natural)); stretch >= QFont::UltraCondensed;
       stretch -= 2) {
    font.setStretch(stretch);
    if (width() <= room) break;
  }
  return font;
}

void FitCaption(QPushButton* button, int breathing) {
  const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  button->setFont(CondensedToFit(button->font(), button->text(), button->width() - 2 * (frame + breathing)));
}

void FitLabel(QLabel* label, const QFont& base, int room) {
  label->setFont(base);
  // What the label takes beyond its text's advance (side bearings, margins).
  const double extra =
      std::max(0.0, label->sizeHint().width() - QFontMetricsF(base).horizontalAdvance(label->text()));
  label->setFont(CondensedToFit(base, label->text(), room - extra));
  label->adjustSize();
}

}  // namespace contaparole
