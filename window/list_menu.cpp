/*
 * Builds a list box's context menu of three named actions and shows it, the first action enabled
 * only when an item is selected.
 */
#include "list_menu.h"

namespace contaparole {

namespace {

QAction* AddAction(QMenu* menu, const char* name, const QString& text) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

}  // namespace

TListMenu::TListMenu(QWidget* parent)
    : QMenu(parent),
      Copia(AddAction(this, "Copia", QStringLiteral("Copia"))),
      CopiaElenco(AddAction(this, "CopiaElenco", QStringLiteral("Copia elenco"))),
      SalvaElenco(AddAction(this, "SalvaElenco", QStringLiteral("Salva elenco\u2026"))) {}

void TListMenu::Open(const QPoint& globalPos, bool itemSelected, bool fromKeyboard) {
  Copia->setEnabled(itemSelected);
  popup(globalPos);
  // With no selection Copia is disabled, so the keys start at the next action, CopiaElenco.
  if (fromKeyboard) setActiveAction(itemSelected ? Copia : CopiaElenco);
}

}  // namespace contaparole
