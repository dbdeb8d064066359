/*
 * Stands in for the user of the main window: a method prepares what the user's action would have
 * set, then runs the matching command handler inside one shared error trap. Exceptions derived
 * from std::exception end up as text among the recorded messages, so a failed command does not
 * stop the steps after it.
 */
#include "headless_form.h"

#include <exception>

#include "error_line.h"

namespace contaparole {

template <class Command>
void THeadlessForm::runTrapped(Command command) {
  try {
    command();
  } catch (const std::exception& error) {
    // EInOutError is the one this program raises; anything else is shown the
    // same way by the window's trap.
    window_.messages.push_back(ErrorBoxFirstLine(error));
  }
}

void THeadlessForm::Load(const std::string& path) {
  // Queued before the command runs, because the handler asks the dialog for its answer.
  window_.dialogAnswers.push_back(path);
  runTrapped([this] { commands_.MenuItem2Click(); });
}

void THeadlessForm::PressEliminaDoppioni() {
  runTrapped([this] { commands_.B_Elimina_doppioniClick(); });
}

void THeadlessForm::PressContaRipetizioni() {
  if (!window_.contaRipetizioniEnabled) return;
  runTrapped([this] { commands_.B_Conta_ripetizioniClick(); });
}

void THeadlessForm::ClickLeftList() {
  TWordList& left = lists_.List_Parole_Singole;
  // Five items select index 2, four also index 2; an empty list keeps its selection.
  if (left.Count() > 0) left.SetItemIndex(left.Count() / 2);
  runTrapped([this] { commands_.List_Parole_SingoleClick(); });
}

void THeadlessForm::PressCancellaElemento() {
  runTrapped([this] { commands_.B_Cancella_elementoClick(); });
}

void THeadlessForm::ChooseCancellaListBox() {
  runTrapped([this] { commands_.MenuItem4Click(); });
}

}  // namespace contaparole
