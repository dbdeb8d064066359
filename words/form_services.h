#pragma once

#include <string>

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
};

}  // namespace contaparole
