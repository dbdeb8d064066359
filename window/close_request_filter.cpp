/*
 * Catches the X11 message with which a window manager asks a window to close, ahead of Qt's own
 * handling. The constructor looks up two atoms and installs the object as a native event filter.
 * Each native event then runs through a chain of tests, and only a match that intercept_ accepts
 * goes to onClose_ and is consumed.
 */
#include "close_request_filter.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace contaparole {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  // The 1 means only if it exists: an atom nobody has created yet comes back as XCB_ATOM_NONE.
  const auto cookie = xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

TCloseRequestFilter::TCloseRequestFilter(QWidget* window, std::function<bool()> intercept,
                                         std::function<void()> onClose)
    : window_(window), intercept_(std::move(intercept)), onClose_(std::move(onClose)) {
  const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  protocols_ = internAtom(x11->connection(), "WM_PROTOCOLS");
  deleteWindow_ = internAtom(x11->connection(), "WM_DELETE_WINDOW");
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TCloseRequestFilter::~TCloseRequestFilter() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TCloseRequestFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (protocols_ == XCB_ATOM_NONE || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client, so 0xA1 is masked to 0x21, the client message
  // code 33.
  if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = static_cast<const xcb_client_message_event_t*>(message);
  if (client->format != 32 || client->type != protocols_ || client->data.data32[0] != deleteWindow_) return false;
  // winId() would create a missing native window, so the created state is tested first.
  if (!window_->testAttribute(Qt::WA_WState_Created) || client->window != window_->winId()) return false;
  if (!intercept_()) return false;
  onClose_();
  return true;
}

}  // namespace contaparole
