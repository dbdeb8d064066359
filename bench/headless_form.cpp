#include "headless_form.h"

#include <exception>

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
    messages_.push_back(ErrorBoxFirstLine(error.what()));
  }
}

void THeadlessForm::Load(const std::string& path) {
  fileName_ = path;
  runTrapped([this] { MenuItem2Click(); });
}

void THeadlessForm::PressEliminaDoppioni() {
  runTrapped([this] { B_Elimina_doppioniClick(); });
}

void THeadlessForm::PressContaRipetizioni() {
  if (!contaEnabled_) return;
  runTrapped([this] { B_Conta_ripetizioniClick(); });
}

void THeadlessForm::ClickLeftList() {
  if (List_Parole_Singole.Count() > 0) List_Parole_Singole.SetItemIndex(List_Parole_Singole.Count() / 2);
  runTrapped([this] { List_Parole_SingoleClick(); });
}

void THeadlessForm::PressCancellaElemento() {
  runTrapped([this] { B_Cancella_elementoClick(); });
}

void THeadlessForm::ChooseCancellaListBox() {
  runTrapped([this] { MenuItem4Click(); });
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

std::string ErrorBoxFirstLine(const std::string& message) {
  if (!message.empty() && message.back() == '.') return message;
  return message + ".";
}

}  // namespace contaparole
