/*
 * Steers Qt through an environment variable read while the application object is constructed, so a
 * later call has no effect.
 */
#include "platform_choice.h"

#include <QByteArray>
#include <QtGlobal>

namespace contaparole {

void PreferX11InWaylandSession() {
  // A variable set but empty counts as unset.
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY")) return;
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
}

}  // namespace contaparole
