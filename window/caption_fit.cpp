#include "caption_fit.h"

#include <QFontMetricsF>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace contaparole {

void FitCaption(QPushButton* button, int breathing) {
  const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  const double room = button->width() - 2 * (frame + breathing);
  QFont font = button->font();
  const auto width = [&] { return QFontMetricsF(font).horizontalAdvance(button->text()); };
  const double text = width();
  if (text <= room) return;
  // A first guess from the widths; a condensed face of the family, where the
  // system has one, does not shrink in proportion, so it is checked.
  for (int stretch = static_cast<int>(std::floor(100.0 * room / text)); stretch >= QFont::UltraCondensed;
       stretch -= 2) {
    font.setStretch(stretch);
    if (width() <= room) break;
  }
  button->setFont(font);
}

}  // namespace contaparole
