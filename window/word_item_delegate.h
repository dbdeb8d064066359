#pragma once

#include <QStyledItemDelegate>

namespace contaparole {

// Draws the items as usual; its size hint carries the widest item's width, since
// a view with uniform item sizes measures only the first item.
class TWordItemDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The widest text in pixels.  The view hears of it once the current event
  // is done, so a burst of changes costs one layout.
  void SetTextWidth(int width);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int textWidth_ = 0;
  bool announcing_ = false;
};

}  // namespace contaparole
