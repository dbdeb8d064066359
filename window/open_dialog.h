#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace contaparole {

// OpenDialog1: Qt's own modal open-file dialog, titled "Open existing file",
// listing every file.  A typed name of a missing file is accepted (opening it
// fails later).  From the second time on it starts in the last chosen file's
// folder with that file's full path as the name.
class TOpenDialog : public QObject {
  Q_OBJECT

 public:
  explicit TOpenDialog(QWidget* owner);

  // True when the user confirmed a file; false on Cancel, Esc or the close
  // box, and FileName keeps its previous value.
  bool Execute();
  // The full path of the last confirmed file.
  QString FileName() const { return fileName_; }
  // As if the user had confirmed `path` (made absolute) in the dialog: a file
  // named from outside the window is where the next Execute starts.
  void SetFileName(const QString& path);

 private:
  QWidget* owner_;
  QString fileName_;
};

}  // namespace contaparole
