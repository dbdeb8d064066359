#pragma once

#include <QString>

class QWidget;

namespace contaparole {

// The modal message box of the commands: the application title as caption, no
// icon, the text and one "OK" button; Enter, Space, Esc and the close box
// close it.
void ShowMessageBox(QWidget* parent, const QString& text);

}  // namespace contaparole
