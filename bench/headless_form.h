#pragma once

#include <string>
#include <vector>

#include "recorded_services.h"
#include "word_commands.h"

namespace contaparole {

// The main window without a screen: the commands run as they do in the real
// window, and what they would show is recorded instead.  The open dialog
// "confirms" the file named before each load.
class THeadlessForm {
 public:
  const TWordLists& Lists() const { return lists_; }
  // How many workers the commands may use.
  std::size_t Workers() const { return commands_.Workers(); }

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

  const std::string& Caption(TLabel label) const { return window_.captions.at(label); }
  bool ContaRipetizioniEnabled() const { return window_.contaRipetizioniEnabled; }
  // Message-box texts and the first lines of error boxes, in the order shown.
  const std::vector<std::string>& Messages() const { return window_.messages; }

 private:
  // Runs a command inside the window's error trap: an error that escapes it
  // ends the command and is shown as the error box would show it.
  template <class Command>
  void runTrapped(Command command);

  TWordLists lists_;
  testing::TRecordedServices window_;
  TWordCommands commands_{lists_, window_};
};

}  // namespace contaparole
