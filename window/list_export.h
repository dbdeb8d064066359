#pragma once

#include <QString>

#include "background_work.h"

class QWidget;

namespace contaparole {

class TWordListBox;

// The words out of the window, the commands of a list box's context menu:
// "Copia" puts the selected item on the clipboard, "Copia elenco" every
// item, one a line, and "Salva elenco…" writes them to a file chosen in Qt's
// own save dialog, titled "Salva elenco" (see ListText and TWholeFile).
// The form runs each as a command.  Building a long list's text and saving
// it run on a thread of their own (TBackgroundWork), with "Annulla" where
// they take long: a stopped copy leaves the clipboard as it was, a stopped
// save the file.  A failed save throws the loads' EInOutError.
class TListExport {
 public:
  // `progressMinimumWidth` in pixels, already scaled to the screen.
  TListExport(QWidget* window, int progressMinimumWidth);

  void CopyItem(const TWordListBox& box);
  void CopyList(const TWordListBox& box);
  void SaveList(const TWordListBox& box);

  // The window is closing: what runs stops.
  void Stop() { work_.Stop(); }
  // Its progress box is up: the window is blocked by it.
  bool Showing() const { return work_.Showing(); }

 private:
  bool chooseFile();

  QWidget* window_;
  TBackgroundWork work_;
  QString saved_;  // the last file saved: the dialog starts there
};

}  // namespace contaparole
