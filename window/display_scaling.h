#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace contaparole {

// The layout is designed at 96 dots per inch; on a screen of another
// resolution every length is multiplied by dpi / 96 and rounded to the nearest
// integer, halves to the even neighbour (717 at 144 dpi -> 1076).
class TDisplayScaling {
 public:
  explicit TDisplayScaling(double dpi) : dpi_(dpi) {}
  // The primary screen's logical resolution, read now.
  static TDisplayScaling ForPrimaryScreen();

  int Scale(int length) const;
  QPoint Scale(QPoint point) const { return {Scale(point.x()), Scale(point.y())}; }
  QSize Scale(QSize size) const { return {Scale(size.width()), Scale(size.height())}; }
  QRect Scale(const QRect& rect) const { return {Scale(rect.topLeft()), Scale(rect.size())}; }

 private:
  double dpi_;
};

}  // namespace contaparole
