#pragma once

#include <QApplication>
#include <QString>

namespace contaparole {

// The program file's name without folder and extension: the caption of every
// message and error box.
QString ApplicationTitle();

// The application object.  Its notify is the one error trap of the event loop:
// an error that escapes a command is shown in the error box and the loop goes on.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace contaparole
