#include "application.h"

#include <QFileInfo>
#include <exception>

#include "error_box.h"

namespace contaparole {

QString ApplicationTitle() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // The last resort: the commands catch their own errors (TForm1).
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowErrorBox(error);
    return false;
  }
}

}  // namespace contaparole
