#pragma once

#include <string>

#include "word_file.h"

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

// What the commands need of the main window.  TForm1 provides it on screen;
// tests and the benchmark provide fakes, so the commands run without one.
class TFormServices {
 public:
  virtual ~TFormServices() = default;

  virtual void SetCaption(TLabel label, const std::string& text) = 0;
  virtual void SetContaRipetizioniEnabled(bool enabled) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // OpenDialog1.Execute: true when the user confirmed a file.
  virtual bool ExecuteOpenDialog() = 0;
  // OpenDialog1.FileName: the full path, UTF-8.
  virtual std::string OpenDialogFileName() = 0;
  // Repaints the window's own surface now; the lists catch up later.
  virtual void Refresh() = 0;
  // How far the load of `fileName` has come, told often during a load; false
  // when the user asked to stop it.  LoadEnded follows every load that told
  // it (more than once is harmless).
  // The window may let its event loop run inside (to repaint, to answer the
  // window manager and the user's "Annulla"), but no command: whatever a
  // command would change (the lists, the pool, the labels) stays as the load
  // left it until LoadProgress returns.  It is called on the command's
  // thread only.
  virtual bool LoadProgress(const std::string& /*fileName*/, const TLoadProgress& /*progress*/) { return true; }
  virtual void LoadEnded() {}
};

}  // namespace contaparole
