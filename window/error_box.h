#pragma once

#include <QString>
#include <exception>

namespace contaparole {

// The text of the error box for an error.
QString ErrorBoxText(const std::exception& error);

// Shows the modal error box for an error.  OK (also Esc and the close box)
// returns; Abort ends the program at once with exit code 0.
void ShowErrorBox(const std::exception& error);

}  // namespace contaparole
