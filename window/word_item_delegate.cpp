#include "word_item_delegate.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

namespace contaparole {

void TWordItemDelegate::SetTextWidth(int width) {
  if (width == textWidth_) return;
  textWidth_ = width;
  if (announcing_) return;
  announcing_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        announcing_ = false;
        emit sizeHintChanged(QModelIndex());
      },
      Qt::QueuedConnection);
}

QSize TWordItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  const QSize first = QStyledItemDelegate::sizeHint(option, index);
  const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  // The same margins the delegate puts around the text it draws.
  const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1);
  return {std::max(first.width(), textWidth_ + margins), first.height()};
}

}  // namespace contaparole
