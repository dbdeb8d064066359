#pragma once

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <utility>

#include "display_scaling.h"
#include "word_commands.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace contaparole {

class TCloseRequestFilter;
class TCommandRunner;
class TListExport;
class TLoadProgressBox;
class TOpenDialog;
class TFontWidths;
class TWordListBox;

// The program's one window, Form1: the labels, buttons, list boxes, menu and
// open dialog at their fixed places, every event bound to its command, and
// the services the commands use.  It shows the lists it is given, which must
// outlive it.
class TForm1 : public QMainWindow, private TFormServices {
  Q_OBJECT

 public:
  explicit TForm1(TWordLists& lists, QWidget* parent = nullptr);
  ~TForm1() override;

  // The width a label the commands write to may take: up to the member to its
  // right, less a small gap.  A longer text is drawn condensed.
  int LabelRoom(TLabel label) const;

  // Loads the files one after the other, each as "Apri" with that file would
  // (relative names against the current folder).  Asked in one turn, as the
  // command line and a drop do, they run in order; refused while a command
  // runs.
  void OpenFiles(const QStringList& paths);

  // The members, named as the objects they show (objectName).
  QMenu* MenuItem1;    // "File"
  QAction* MenuItem2;  // "Apri"
  QMenu* MenuItem3;    // "Modifica"
  QAction* MenuItem4;  // "Cancella ListBox"
  QLabel* Lab_N_Parole_Caricate;
  QLabel* Lab_Parole_Cancellate;
  QLabel* Lab_Parole_residue;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  // The list boxes; their objectNames are those of the TWordLists they show.
  // A user's click in one runs its position readout; their context menus
  // copy and save their items (TListExport), as commands too.
  TWordListBox* ListBox_Parole_Singole;
  TWordListBox* ListBox_Parole_Ripetute;
  TWordListBox* ListBox_Conta_Parole_Ripetute;
  QPushButton* B_Cancella_elemento;
  QPushButton* B_Elimina_doppioni;
  QPushButton* B_Conta_ripetizioni;
  TOpenDialog* OpenDialog1;

 protected:
  // A close while a progress box is up (a load, a list copied or saved)
  // stops what runs, drops what is queued, and the window closes once the
  // command has ended.  (While a message box, the error box
  // or the file dialog is up, the window is blocked and Qt ignores a close.)
  void closeEvent(QCloseEvent* event) override;
  // Files dropped on the window are opened; anything else (see
  // DroppableFiles) is refused by the drop cursor.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  // The services the commands use.
  void SetCaption(TLabel label, const std::string& text) override;
  void SetContaRipetizioniEnabled(bool enabled) override;
  void ShowMessage(const std::string& text) override;
  bool ExecuteOpenDialog() override;
  std::string OpenDialogFileName() override;
  void Refresh() override;
  void AwaitLoad(const std::string& fileName, TLoadWatch& load) override;
  // How the next loads cut and read their files, for tests and the
  // benchmark; only while no command runs.
  void SetLoadSettings(TLoadSettings settings) { commands_.SetLoadSettings(std::move(settings)); }

 private:
  QLabel* addLabel(const char* name, int left, int top, const char* text);
  QPushButton* addButton(const char* name, QRect geometry, const char* text,
                         void (TWordCommands::*command)());
  TWordListBox* addListBox(TWordList& list, const char* name, QRect geometry,
                           const char* accessibleName, void (TWordCommands::*command)());
  void buildMenu();
  void placeWindow();
  // Asks the runner for the command: refused while another one runs.
  void requestCommand(void (TWordCommands::*command)());
  void closeWhenIdle();
  QLabel* labelFor(TLabel label) const;

  TWordCommands commands_;
  const TDisplayScaling scaling_;
  std::shared_ptr<TFontWidths> widths_;
  QWidget* client_;
  TCommandRunner* runner_;
  std::unique_ptr<TLoadProgressBox> loadProgress_;
  std::unique_ptr<TListExport> listExport_;
  std::unique_ptr<TCloseRequestFilter> closeRequests_;
  bool closing_ = false;  // asked to close while a command ran
  bool dragAccepted_ = false;  // the drag over the window carries files to open
};

}  // namespace contaparole
