/*
 * Runs a file dialog modally and carries the last confirmed path over as the next run's starting
 * point.
 */
#include "open_dialog.h"

#include <QFileInfo>

#include "literal_file_dialog.h"

namespace contaparole {

TOpenDialog::TOpenDialog(QWidget* owner) : QObject(owner), owner_(owner) {
  setObjectName(QStringLiteral("OpenDialog1"));
}

void TOpenDialog::SetFileName(const QString& path) { fileName_ = QFileInfo(path).absoluteFilePath(); }

bool TOpenDialog::Execute() {
  TLiteralFileDialog dialog(owner_, QStringLiteral("Open existing file"), QFileDialog::AcceptOpen);
  dialog.StartAt(fileName_);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QString chosen = dialog.Chosen();
  // An accepted dialog without a path counts as a cancel, so fileName_ keeps its earlier value.
  if (chosen.isEmpty()) return false;
  fileName_ = chosen;
  return true;
}

}  // namespace contaparole
