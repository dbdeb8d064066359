// Draws the window icon at build time: a word list under a magnifier,
// 128 x 128, greyscale, 24 bits per pixel.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  QImage icon(128, 128, QImage::Format_RGB888);
  icon.fill(QColor(236, 236, 236));
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);

  // The sheet with its lines of words.
  painter.setPen(QPen(QColor(70, 70, 70), 3));
  painter.setBrush(QColor(255, 255, 255));
  painter.drawRoundedRect(QRectF(14, 8, 82, 108), 6, 6);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(120, 120, 120));
  const int lengths[] = {52, 38, 60, 30, 46, 56, 34, 44};
  for (int line = 0; line < 8; ++line)
    painter.drawRoundedRect(QRectF(26, 20 + line * 12, lengths[line], 6), 3, 3);

  // The magnifier over the lower right.
  painter.setPen(QPen(QColor(40, 40, 40), 10, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(100, 100), QPointF(120, 120));
  painter.setPen(QPen(QColor(40, 40, 40), 7));
  painter.setBrush(QColor(200, 200, 200, 160));
  painter.drawEllipse(QPointF(82, 82), 24, 24);
  painter.setPen(QPen(QColor(250, 250, 250), 3, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(QRectF(66, 66, 32, 32), 100 * 16, 70 * 16);
  painter.end();

  return icon.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
