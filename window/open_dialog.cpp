#include "open_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace contaparole {

TOpenDialog::TOpenDialog(QWidget* owner) : QObject(owner), owner_(owner) {
  setObjectName(QStringLiteral("OpenDialog1"));
}

bool TOpenDialog::Execute() {
  QFileDialog dialog(owner_, QStringLiteral("Open existing file"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The filter box reads "All files (*.*)", but "*.*" would hide every name
  // without a dot here: the pattern in force is the last bracket, "*".
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilter(QStringLiteral("All files (*.*) (*)"));
  if (!fileName_.isEmpty()) {
    dialog.setDirectory(QFileInfo(fileName_).absolutePath());
    dialog.selectFile(fileName_);
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      name->setText(fileName_);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName_ = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
  return true;
}

}  // namespace contaparole
