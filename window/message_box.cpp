/*
 * Runs a stack-built message box in a nested event loop and returns once it is closed.
 */
#include "message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "application.h"

namespace contaparole {

void ShowMessageBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::NoButton, parent);
  // By default Qt would render text that looks like HTML as markup.
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  ok->setText(QStringLiteral("OK"));
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

}  // namespace contaparole
