#include "open_dialog.h"

#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace contaparole {

namespace {

// Qt's dialog reads '"' in a typed name as quoting for several names: 'x"y.txt'
// would open 'y.txt'.  This one takes the name that stands in the field as it
// is, whatever characters it holds.
class TLiteralFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  QString Chosen() const { return chosen_; }

  void accept() override {
    auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!field || field->text().isEmpty()) {
      QFileDialog::accept();
      return;
    }
    const QFileInfo info(directory(), field->text());
    if (info.isDir()) {
      // A folder's name goes into the folder, as Qt's own dialog does.
      setDirectory(info.absoluteFilePath());
      field->clear();
      return;
    }
    chosen_ = info.absoluteFilePath();
    QDialog::accept();
  }

 private:
  QString chosen_;
};

}  // namespace

TOpenDialog::TOpenDialog(QWidget* owner) : QObject(owner), owner_(owner) {
  setObjectName(QStringLiteral("OpenDialog1"));
}

void TOpenDialog::SetFileName(const QString& path) { fileName_ = QFileInfo(path).absoluteFilePath(); }

bool TOpenDialog::Execute() {
  TLiteralFileDialog dialog(owner_, QStringLiteral("Open existing file"));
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
  if (dialog.exec() != QDialog::Accepted) return false;
  const QString chosen = !dialog.Chosen().isEmpty() ? dialog.Chosen()
                         : dialog.selectedFiles().isEmpty() ? QString()
                                                            : QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
  if (chosen.isEmpty()) return false;
  fileName_ = chosen;
  return true;
}

}  // namespace contaparole
