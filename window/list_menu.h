#pragma once

#include <QMenu>

namespace contaparole {

// The context menu of a list box: "Copia" copies the selected item,
// "Copia elenco" every item, one a line, and "Salva elenco…" saves them to
// a file.  The box opens it (right button, the Menu key, Shift+F10); what
// the items do is the form's, which runs them as commands.
class TListMenu : public QMenu {
  Q_OBJECT

 public:
  explicit TListMenu(QWidget* parent);

  // Shows the menu at `globalPos`.  "Copia" is enabled only with an item
  // selected.  Opened from the keyboard, its first item is the current one,
  // as in a menu bar's menu, so the keys and a screen reader start there.
  void Open(const QPoint& globalPos, bool itemSelected, bool fromKeyboard);

  QAction* const Copia;
  QAction* const CopiaElenco;
  QAction* const SalvaElenco;
};

}  // namespace contaparole
