#pragma once

#include "form_services.h"
#include "word_file.h"
#include "word_lists.h"

namespace contaparole {

// The commands of the main window over its three word lists.  They change the
// lists and reach the user through the window's services only.
class TWordCommands {
 public:
  // Both must outlive the commands.
  TWordCommands(TWordLists& lists, TFormServices& form) : lists_(lists), form_(form) {}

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

  // Whether "Apri" works on a second thread too (reading ahead, or reading
  // in halves, and counting in two parts); as the machine allows by default.
  // Tests choose, to load small files every way.
  void SetReadAhead(TReadAhead readAhead) { readAhead_ = readAhead; }

 private:
  TWordLists& lists_;
  TFormServices& form_;
  TReadAhead readAhead_ = TReadAhead::Machine;
};

}  // namespace contaparole
