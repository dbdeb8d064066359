#pragma once

#include <QFileDialog>
#include <QString>

namespace contaparole {

// Qt's own file dialog (never the platform's), listing every file, for
// opening or saving one.  It takes the name that stands in its field as it
// is: Qt's dialog reads '"' in a typed name as quoting for several names, so
// that 'x"y.txt' would be 'y.txt'.  A folder's name goes into the folder, as
// Qt's own dialog does.  Saving, it asks before a file is replaced.
class TLiteralFileDialog : public QFileDialog {
 public:
  TLiteralFileDialog(QWidget* owner, const QString& title, AcceptMode mode);

  // Starts in the folder of `fileName` with its full path as the name.
  void StartAt(const QString& fileName);
  // The full path confirmed, or empty.
  QString Chosen() const;

  void accept() override;

 private:
  bool mayReplace(const QString& fileName);

  QString chosen_;
};

}  // namespace contaparole
