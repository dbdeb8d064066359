#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace contaparole {

// Shows a cursor shape over the whole program for as long as it lives.
class TOverrideCursor {
 public:
  explicit TOverrideCursor(Qt::CursorShape shape) {
    QGuiApplication::setOverrideCursor(QCursor(shape));
  }
  ~TOverrideCursor() { QGuiApplication::restoreOverrideCursor(); }
  TOverrideCursor(const TOverrideCursor&) = delete;
  TOverrideCursor& operator=(const TOverrideCursor&) = delete;
};

}  // namespace contaparole
