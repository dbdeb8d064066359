#include "word_item_delegate.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

namespace contaparole {

QSize TWordItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  const QSize first = QStyledItemDelegate::sizeHint(option, index);
  const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  // The same margins the delegate puts around the text it draws.
  const int margins =
      2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1);
  return {std::max(first.width(), textWidth_ + margins), first.height()};
}

}  // namespace contaparole
