/*
 * Builds and shows the modal box for an escaped error, then either returns to the caller or ends
 * the process, depending on the button.
 */
#include "error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

#include "application.h"
#include "error_line.h"

namespace contaparole {

QString ErrorBoxText(const std::exception& error) {
  return QString::fromStdString(ErrorBoxFirstLine(error)) + QStringLiteral(
                    "\n\nPress OK to ignore and risk data corruption.\n"
                    "Press Abort to kill the program.");
}

void ShowErrorBox(const std::exception& error) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(error),
                  QMessageBox::NoButton, QApplication::activeWindow());
  // An error text holding markup characters is shown literally, and the line breaks stay.
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  QPushButton* abort = box.addButton(QMessageBox::Abort);
  // Fixed texts, whatever the platform theme would call them.
  ok->setText(QStringLiteral("OK"));
  abort->setText(QStringLiteral("Abort"));
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
  if (box.clickedButton() == abort) {
    // _Exit runs no destructors or exit handlers and may leave stream buffers unwritten, so the C
    // output streams are flushed first.
    std::fflush(nullptr);
    std::_Exit(0);
  }
}

}  // namespace contaparole
