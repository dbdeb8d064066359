#include "display_scaling.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace contaparole {

TDisplayScaling TDisplayScaling::ForPrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return TDisplayScaling(screen ? screen->logicalDotsPerInch() : 96.0);
}

int TDisplayScaling::Scale(int length) const {
  // nearbyint rounds halves to even in the default rounding mode.
  return static_cast<int>(std::nearbyint(length * dpi_ / 96.0));
}

}  // namespace contaparole
