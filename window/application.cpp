#include "application.h"

#include <QFileInfo>
#include <exception>
#include <new>

#include "error_box.h"

namespace contaparole {

QString ApplicationTitle() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    // In the words of the other run-time errors, not the library's.
    ShowErrorBox(QStringLiteral("Out of memory"));
    return false;
  } catch (const std::exception& error) {
    // The command is abandoned where it failed; nothing is rolled back.
    ShowErrorBox(QString::fromUtf8(error.what()));
    return false;
  }
}

}  // namespace contaparole
