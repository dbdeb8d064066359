#pragma once

#include <QString>

namespace contaparole {

// The text of the error box for an error's message.
QString ErrorBoxText(const QString& message);

// Shows the modal error box.  OK (also Esc and the close box) returns;
// Abort ends the program at once with exit code 0.
void ShowErrorBox(const QString& message);

}  // namespace contaparole
