#pragma once

#include <memory>
#include <string>

#include "text_pool.h"
#include "word_list.h"

namespace contaparole {

// The labels the commands write to.
enum class TLabel {
  Lab_N_Parole_Caricate,
  Lab_Parole_Cancellate,
  Lab_Parole_residue,
  Label2,
  Label3,
  Label5,
};

inline constexpr TLabel kCommandLabels[] = {
    TLabel::Lab_N_Parole_Caricate, TLabel::Lab_Parole_Cancellate, TLabel::Lab_Parole_residue,
    TLabel::Label2,                TLabel::Label3,                TLabel::Label5,
};

// The text a label shows when the window opens.
std::string InitialCaption(TLabel label);

// The commands of the main window over its three word lists.  The window
// (TForm1) derives from this class and provides the services below; a test or
// the benchmark provides fakes, so the commands run without a screen.
class TWordCommands {
 public:
  TWordCommands();
  virtual ~TWordCommands();

  // Both share one text pool.
  std::shared_ptr<TTextPool> Pool;
  TWordList List_Parole_Singole;         // left: single words
  TWordList List_Parole_Ripetute;        // middle: every loaded word
  TWordList List_Conta_Parole_Ripetute;  // right: "[ 003 ] casa"

  // "File" > "Apri": loads a word file into the left and middle lists.
  void MenuItem2Click();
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

 protected:
  // The window's services.
  virtual void SetCaption(TLabel label, const std::string& text) = 0;
  virtual void SetContaRipetizioniEnabled(bool enabled) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // OpenDialog1.Execute: true when the user confirmed a file.
  virtual bool ExecuteOpenDialog() = 0;
  // OpenDialog1.FileName: the full path, UTF-8.
  virtual std::string OpenDialogFileName() = 0;
  // Repaints the window's own surface now; the lists catch up later.
  virtual void Refresh() = 0;
};

}  // namespace contaparole
