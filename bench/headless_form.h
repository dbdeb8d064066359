#pragma once

#include <map>
#include <string>
#include <vector>

#include "word_commands.h"

namespace contaparole {

// The main window without a screen: the commands run as they do in the real
// window, and what they would show is recorded instead.  The open dialog
// "confirms" the file named before each load.
class THeadlessForm : private TFormServices {
 public:
  THeadlessForm();

  const TWordLists& Lists() const { return lists_; }

  // "Apri" on `path`, as a user choosing that file would run it.
  void Load(const std::string& path);
  // The buttons; each does nothing while its button is disabled, as a user
  // could not press it then.
  void PressEliminaDoppioni();
  void PressContaRipetizioni();
  // A user's click on the middle item of the left list: it becomes the
  // selected item and the readout shows its position.
  void ClickLeftList();
  void PressCancellaElemento();
  // "Modifica" > "Cancella ListBox".
  void ChooseCancellaListBox();

  const std::string& Caption(TLabel label) const { return labels_.at(label); }
  bool ContaRipetizioniEnabled() const { return contaEnabled_; }
  // Message-box texts and the first lines of error boxes, in the order shown.
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  void SetCaption(TLabel label, const std::string& text) override;
  void SetContaRipetizioniEnabled(bool enabled) override;
  void ShowMessage(const std::string& text) override;
  bool ExecuteOpenDialog() override;
  std::string OpenDialogFileName() override;
  void Refresh() override {}

  // Runs a command inside the window's error trap: an error that escapes it
  // ends the command and is shown as the error box would show it.
  template <class Command>
  void runTrapped(Command command);

  TWordLists lists_;
  TWordCommands commands_{lists_, *this};
  std::map<TLabel, std::string> labels_;
  bool contaEnabled_ = false;
  std::vector<std::string> messages_;
  std::string fileName_;
};

}  // namespace contaparole
