#pragma once

#include <QAbstractNativeEventFilter>
#include <functional>

class QWidget;

namespace contaparole {

// Hands a window manager's request to close `window` (the title bar's close
// box, Alt+F4, `wmctrl -c`) to `onClose` while `intercept()` says so.
//
// Qt drops such a request when a modal box blocks the window; the form needs
// it during a load, whose progress box is modal, to stop the load and end
// the program.  On X11 the request is the WM_DELETE_WINDOW message; other
// platforms keep Qt's behaviour.
class TCloseRequestFilter : public QAbstractNativeEventFilter {
 public:
  TCloseRequestFilter(QWidget* window, std::function<bool()> intercept, std::function<void()> onClose);
  ~TCloseRequestFilter() override;
  TCloseRequestFilter(const TCloseRequestFilter&) = delete;
  TCloseRequestFilter& operator=(const TCloseRequestFilter&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QWidget* window_;
  std::function<bool()> intercept_;
  std::function<void()> onClose_;
  std::uint32_t protocols_ = 0;     // the WM_PROTOCOLS atom, 0 off X11
  std::uint32_t deleteWindow_ = 0;  // the WM_DELETE_WINDOW atom
};

}  // namespace contaparole
