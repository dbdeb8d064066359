// Opens the file given as argument through the real window and prints
// "progress box up" once the load's progress box shows; it answers nothing
// else.  The program ends as the real one does: when its window closes.
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTimer>
#include <cstdio>

#include "application.h"
#include "form1.h"
#include "word_lists.h"

int main(int argc, char** argv) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  contaparole::TApplication application(argc, argv);
  if (argc != 2) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  contaparole::TWordLists lists;  // made first: the window shows them until it goes
  contaparole::TForm1 form(lists);
  form.show();

  bool told = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      // The folder first: a full path set into a field without focus would
      // be cut to the name of the file the dialog's list then selects.
      const QFileInfo file(path);
      dialog->setDirectory(file.absolutePath());
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      name->setText(file.fileName());
      QMetaObject::invokeMethod(name, "returnPressed");
    } else if (qobject_cast<QProgressDialog*>(modal) && !told) {
      told = true;
      std::printf("progress box up\n");
      std::fflush(stdout);
    }
  });
  poll.start(20);
  form.MenuItem2->trigger();
  return application.exec();
}
