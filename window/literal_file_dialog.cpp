/*
 * Puts a literal reading of the typed name in place of Qt's own in a file dialog. accept() turns
 * the field's text into one full path and keeps it in chosen_, which Chosen() prefers to Qt's
 * selection; an empty field is left to Qt. A save onto an existing name has to pass mayReplace()
 * first.
 */
#include "literal_file_dialog.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace contaparole {

namespace {

QLineEdit* NameField(const QFileDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

}  // namespace

TLiteralFileDialog::TLiteralFileDialog(QWidget* owner, const QString& title, AcceptMode mode)
    : QFileDialog(owner, title) {
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(mode);
  setFileMode(QFileDialog::AnyFile);
  // The filter box reads "All files (*.*)", but "*.*" would hide every name
  // without a dot here: the pattern in force is the last bracket, "*".
  setOption(QFileDialog::HideNameFilterDetails);
  setNameFilter(QStringLiteral("All files (*.*) (*)"));
}

void TLiteralFileDialog::StartAt(const QString& fileName) {
  if (fileName.isEmpty()) return;
  setDirectory(QFileInfo(fileName).absolutePath());
  selectFile(fileName);
  // Set after selectFile(), which writes to the field as well.
  if (QLineEdit* name = NameField(*this)) name->setText(fileName);
}

QString TLiteralFileDialog::Chosen() const {
  if (!chosen_.isEmpty()) return chosen_;
  const QStringList files = selectedFiles();
  return files.isEmpty() ? QString() : QFileInfo(files.constFirst()).absoluteFilePath();
}

void TLiteralFileDialog::accept() {
  QLineEdit* field = NameField(*this);
  if (!field || field->text().isEmpty()) {
    QFileDialog::accept();
    return;
  }
  const QFileInfo info(directory(), field->text());
  if (info.isDir()) {
    setDirectory(info.absoluteFilePath());
    field->clear();
    return;
  }
  // exists() follows links, so a link whose target is gone is caught only by isSymLink().
  if (acceptMode() == AcceptSave && (info.exists() || info.isSymLink()) && !mayReplace(info.fileName())) return;
  chosen_ = info.absoluteFilePath();
  // QDialog's accept, not QFileDialog's, which would parse the field's text in its own way.
  QDialog::accept();
}

bool TLiteralFileDialog::mayReplace(const QString& fileName) {
  QMessageBox box(QMessageBox::Warning, windowTitle(),
                  QStringLiteral("\u00AB%1\u00BB esiste gi\u00E0.\nSostituirlo?").arg(fileName), QMessageBox::NoButton,
                  this);
  box.setTextFormat(Qt::PlainText);
  QPushButton* yes = box.addButton(QStringLiteral("S\u00EC"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
  // Nothing is lost by a slip of the Enter key.
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

}  // namespace contaparole
