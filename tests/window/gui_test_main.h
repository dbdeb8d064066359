#pragma once

// The main of a GUI test program: the same application object and scaling
// switch as the program itself (QTEST_MAIN would force 96 dpi and bypass the
// error trap).
#include <QTest>
#include <QtGlobal>

#include "application.h"

#define CONTAPAROLE_GUI_TEST_MAIN(TestClass)                  \
  int main(int argc, char** argv) {                           \
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");                \
    contaparole::TApplication application(argc, argv);        \
    TestClass test;                                           \
    return QTest::qExec(&test, argc, argv);                   \
  }

// Shows a window and makes it the active one.  Xvfb has no window manager to
// activate a new window, so the test asks for it.
inline bool ShowActive(QWidget* window) {
  window->show();
  if (!QTest::qWaitForWindowExposed(window)) return false;
  window->activateWindow();
  return QTest::qWaitForWindowActive(window);
}
