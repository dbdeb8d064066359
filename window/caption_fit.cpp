#include "caption_fit.h"

#include <QFontMetricsF>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace contaparole {

void FitCaption(QPushButton* button, int breathing) {
  const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  QFont font = button->font();
  const double text = QFontMetricsF(font).horizontalAdvance(button->text());
  const double room = button->width() - 2 * (frame + breathing);
  if (text <= room) return;
  const int stretch = static_cast<int>(std::floor(100.0 * room / text));
  font.setStretch(std::max<int>(QFont::ExtraCondensed, stretch));
  button->setFont(font);
}

}  // namespace contaparole
