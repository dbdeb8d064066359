#include "input_focus.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>

namespace contaparole {

namespace {

// The window that has the X input focus, or XCB_NONE.
xcb_window_t InputFocus() {
  const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return XCB_NONE;
  xcb_connection_t* connection = x11->connection();
  const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
  return reply ? reply->focus : static_cast<xcb_window_t>(XCB_NONE);
}

}  // namespace

void FollowInputFocus(QWidget* window) {
  if (!window->isVisible() || !window->testAttribute(Qt::WA_WState_Created)) return;
  if (QApplication::activeWindow() == window || QApplication::activeModalWidget() ||
      QApplication::activePopupWidget())
    return;
  if (InputFocus() != window->winId()) return;
  // The window's focused widget gets the focus back, and with it a screen
  // reader's focus events.
  QApplication::setActiveWindow(window);
}

}  // namespace contaparole
