#include "headless_form.h"

#include <exception>

#include "error_line.h"

namespace contaparole {

THeadlessForm::THeadlessForm() {
  for (const TLabel label : kCommandLabels)
    labels_[label] = InitialCaption(label);
}

template <class Command>
void THeadlessForm::runTrapped(Command command) {
  try {
    command();
  } catch (const std::exception& error) {
    // EInOutError is the one this program raises; anything else is shown the
    // same way by the window's trap.
    messages_.push_back(ErrorBoxFirstLine(error));
  }
}

void THeadlessForm::Load(const std::string& path) {
  fileName_ = path;
  runTrapped([this] { commands_.MenuItem2Click(); });
}

void THeadlessForm::PressEliminaDoppioni() {
  runTrapped([this] { commands_.B_Elimina_doppioniClick(); });
}

void THeadlessForm::PressContaRipetizioni() {
  if (!contaEnabled_) return;
  runTrapped([this] { commands_.B_Conta_ripetizioniClick(); });
}

void THeadlessForm::ClickLeftList() {
  TWordList& left = lists_.List_Parole_Singole;
  if (left.Count() > 0) left.SetItemIndex(left.Count() / 2);
  runTrapped([this] { commands_.List_Parole_SingoleClick(); });
}

void THeadlessForm::PressCancellaElemento() {
  runTrapped([this] { commands_.B_Cancella_elementoClick(); });
}

void THeadlessForm::ChooseCancellaListBox() {
  runTrapped([this] { commands_.MenuItem4Click(); });
}

void THeadlessForm::SetCaption(TLabel label, const std::string& text) {
  labels_[label] = text;
}

void THeadlessForm::SetContaRipetizioniEnabled(bool enabled) {
  contaEnabled_ = enabled;
}

void THeadlessForm::ShowMessage(const std::string& text) {
  messages_.push_back(text);
}

bool THeadlessForm::ExecuteOpenDialog() { return true; }

std::string THeadlessForm::OpenDialogFileName() { return fileName_; }


}  // namespace contaparole
