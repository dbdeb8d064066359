#pragma once

#include <QString>

class QProgressDialog;
class QWidget;

namespace contaparole {

// A box that follows long work over `window`, as loads and the lists'
// exports show it: the program's title, application modal, "Annulla", kept
// up until its owner closes it (no reset or close of its own), shown at once
// when asked.  `window` owns it.
QProgressDialog* NewProgressBox(QWidget* window, const QString& objectName, int minimumWidth);

}  // namespace contaparole
