// Opens the missing file given as argument through the real window, then
// answers the error box with Abort.  Exit codes other than the 0 of Abort:
// 1 the program went on after Abort, 2 it never got that far.
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "application.h"
#include "form1.h"
#include "word_lists.h"

int main(int argc, char** argv) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  contaparole::TApplication application(argc, argv);
  if (argc != 2) return 2;
  const QString missing = QString::fromLocal8Bit(argv[1]);
  contaparole::TWordLists lists;  // made first: the window shows them until it goes
  contaparole::TForm1 form(lists);
  form.show();

  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      name->setText(missing);
      QMetaObject::invokeMethod(name, "returnPressed");
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QStringLiteral("Abort")) {
          std::printf("Abort clicked\n");
          std::fflush(stdout);
          button->click();
        }
      }
    }
  });
  poll.start(20);
  QTimer::singleShot(20000, [] { QCoreApplication::exit(2); });
  form.MenuItem2->trigger();
  return application.exec() == 2 ? 2 : 1;
}
