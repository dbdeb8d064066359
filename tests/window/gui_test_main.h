#pragma once

// The main of a GUI test program: the same application object and scaling
// switch as the program itself (QTEST_MAIN would force 96 dpi and bypass the
// error trap).
#include <QTest>
#include <QStringList>
#include <QtGlobal>

#include "application.h"
#include "form1.h"
#include "list_items.h"
#include "word_list_box.h"
#include "word_lists.h"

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

// Form1 over word lists of its own: the lists, the first base, are made
// before the window and go after it, as in the program.
class TTestForm : public contaparole::TWordLists, public contaparole::TForm1 {
 public:
  TTestForm() : TForm1(static_cast<contaparole::TWordLists&>(*this)) {}
  // What a command writes to a label, for texts no small test file reaches.
  using TForm1::SetCaption;
};

// The items of a list box, as the user reads them.
inline QStringList ItemsOf(const contaparole::TWordListBox* box) {
  QStringList items;
  for (const std::string& item : contaparole::testing::ItemsOf(box->List())) items << QString::fromStdString(item);
  return items;
}
