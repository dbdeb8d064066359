#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "form_services.h"
#include "load_run.h"
#include "word_lists.h"
#include "word_load.h"
#include "workers.h"

namespace contaparole {

// The commands of the main window over its three word lists.  They change the
// lists and reach the user through the window's services only.
class TWordCommands {
 public:
  // Both must outlive the commands.  The workers are as many as the CPUs
  // this process may run on, unless `workers` says.
  TWordCommands(TWordLists& lists, TFormServices& form, std::size_t workers = TWorkers::ForThisProcess())
      : lists_(lists), form_(form), workers_(workers) {}

  // "File" > "Apri": loads a word file into the left and middle lists.
  void MenuItem2Click();
  // What "Apri" does once the dialog has confirmed NOMEFILE (a full path):
  // the file's words go into the left and middle lists.  The way in for a
  // file named from outside the window (command line, file manager, drag).
  void LoadFile(const std::string& NOMEFILE);
  // "Elimina doppioni": thins the left list to one copy of each word.
  void B_Elimina_doppioniClick();
  // "Conta ripetizioni": counts every left word in the middle list.
  void B_Conta_ripetizioniClick();
  // "Cancella elemento": deletes the selected word of the left list.
  void B_Cancella_elementoClick();
  // "Modifica" > "Cancella ListBox": clears the lists and the counters.
  void MenuItem4Click();
  // Position readouts, raised by a user's click into a list.
  void List_Parole_SingoleClick();
  void List_Parole_RipetuteClick();
  void List_Conta_Parole_RipetuteClick();

  // How a load cuts its file; from its size by default.  Tests choose small
  // chunks, so that small files are cut everywhere.
  void SetLoadSettings(TWordLoad::TSettings settings) { loadSettings_ = std::move(settings); }
  std::size_t Workers() const { return workers_.Count(); }

 private:
  TWordLists& lists_;
  TFormServices& form_;
  TWorkers workers_;
  TWordLoad::TSettings loadSettings_;
  // A load that kept nothing, kept until the next one or the end: it frees
  // what it built on its own thread, and the window goes on meanwhile.
  std::unique_ptr<TLoadRun> lastLoad_;
};

}  // namespace contaparole
