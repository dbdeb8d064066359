#pragma once

#include <QStyledItemDelegate>

namespace contaparole {

// Draws the items as usual; its size hint carries the widest item's width, since
// a view with uniform item sizes measures only the first item.
class TWordItemDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The widest text in pixels.  It only changes together with the rows, and
  // every change of rows makes the view lay them out and ask the size hint
  // afresh; announcing it with sizeHintChanged as well would lay out a list of
  // millions of rows a second time.
  void SetTextWidth(int width) { textWidth_ = width; }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int textWidth_ = 0;
};

}  // namespace contaparole
