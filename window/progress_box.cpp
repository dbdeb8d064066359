/*
 * Sets up a QProgressDialog that stays up at its maximum until the caller closes it.
 */
#include "progress_box.h"

#include <QProgressDialog>

#include "application.h"

namespace contaparole {

QProgressDialog* NewProgressBox(QWidget* window, const QString& objectName, int minimumWidth) {
  auto* box = new QProgressDialog(window);
  box->setObjectName(objectName);
  box->setWindowTitle(ApplicationTitle());
  box->setWindowModality(Qt::ApplicationModal);
  box->setCancelButtonText(QStringLiteral("Annulla"));
  // With this on, reaching the maximum would reset the box, and auto-close would then hide it.
  box->setAutoReset(false);
  box->setAutoClose(false);
  box->setMinimumDuration(0);
  box->setMinimumWidth(minimumWidth);
  return box;
}

}  // namespace contaparole
