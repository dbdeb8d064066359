#include "form1.h"

#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QShortcut>

#include "caption_fit.h"
#include "close_request_filter.h"
#include "command_runner.h"
#include "dropped_files.h"
#include "error_box.h"
#include "input_focus.h"
#include "list_export.h"
#include "list_menu.h"
#include "load_progress_box.h"
#include "message_box.h"
#include "open_dialog.h"
#include "override_cursor.h"
#include "font_widths.h"
#include "word_list_box.h"

namespace contaparole {

namespace {

// The window's area below the title bar, at 96 dpi, and where it opens.
constexpr QSize kWindowSize(717, 296);
// Comes out of the window's height: 296 - 20 leaves 276 for client_, whose top left corner is the
// origin of the label, button and list positions.
constexpr int kMenuBarHeight = 20;
constexpr QPoint kWindowPosition(1409, 485);
constexpr int kProgressBoxMinimumWidth = 360;
// The space kept between a label's text and the member to its right.
constexpr int kLabelGap = 6;

// Where the room of a label the commands write to ends, at 96 dpi: at the
// member to its right (the next column's label or list) or the window's edge.
int RightLimit(TLabel label) {
  // These limits repeat left edges given in the constructor, so moving a member there means
  // changing its number here too.
  switch (label) {
    case TLabel::Lab_N_Parole_Caricate:  // "File originale" stands at 320
    case TLabel::Lab_Parole_Cancellate:
    case TLabel::Lab_Parole_residue: return 320;
    case TLabel::Label2: return 120;  // the left list
    case TLabel::Label3: return 520;  // Label5
    case TLabel::Label5: return kWindowSize.width();
  }
  return kWindowSize.width();
}

// The program's icon in every size it is drawn in.
QIcon ProgramIcon() {
  QIcon icon;
  const QDir sizes(QStringLiteral(":/contaparole/icons"));
  for (const QFileInfo& png : sizes.entryInfoList(QDir::Files)) icon.addFile(png.filePath());
  return icon;
}

// Puts a menu bar in the state a lone Alt puts it in: the bar has the
// keyboard, its first menu highlighted, and hands the focus back to the
// window's focused widget once it closes.  Qt keeps that state for Alt
// alone, so F10 hands the bar's filter the Alt it watches the window for
// (past the application's delivery, which would pass a key made up here to
// the shortcuts, and to a screen reader as a key of the user's).  Opening a
// menu straight away (setActiveAction) would leave the focus in the window,
// and each move to the next menu would give it back to that widget, with
// the window activated again, while the menus stay open: a screen reader
// follows the focus there.
void EnterMenuBar(QMenuBar* bar) {
  QObject* filter = bar;
  QWidget* window = bar->window();
  // The modifiers as the window system reports them for Alt itself: none
  // held as it goes down, Alt held as it comes up (the event reports them
  // the other way round for the key that changes them).
  QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
  filter->eventFilter(window, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
  filter->eventFilter(window, &release);
}

}  // namespace

TForm1::TForm1(TWordLists& lists, QWidget* parent)
    : QMainWindow(parent),
      commands_(lists, *this),
      scaling_(TDisplayScaling::ForPrimaryScreen()),
      widths_(std::make_shared<TFontWidths>(*lists.Pool)),
      client_(new QWidget(this)),
      runner_(new TCommandRunner(this)),
      loadProgress_(std::make_unique<TLoadProgressBox>(this, scaling_.Scale(kProgressBoxMinimumWidth))),
      listExport_(std::make_unique<TListExport>(this, scaling_.Scale(kProgressBoxMinimumWidth))),
      closeRequests_(std::make_unique<TCloseRequestFilter>(
          this, [this] { return loadProgress_->Showing() || listExport_->Showing(); }, [this] { close(); })) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  setWindowIcon(ProgramIcon());
  setCentralWidget(client_);
  buildMenu();

  Lab_N_Parole_Caricate =
      addLabel("Lab_N_Parole_Caricate", 120, 0, InitialCaption(TLabel::Lab_N_Parole_Caricate).c_str());
  Lab_Parole_Cancellate =
      addLabel("Lab_Parole_Cancellate", 120, 16, InitialCaption(TLabel::Lab_Parole_Cancellate).c_str());
  Lab_Parole_residue =
      addLabel("Lab_Parole_residue", 120, 32, InitialCaption(TLabel::Lab_Parole_residue).c_str());
  Label4 = addLabel("Label4", 320, 0, "File originale");
  Label3 = addLabel("Label3", 320, 32, InitialCaption(TLabel::Label3).c_str());
  Label1 = addLabel("Label1", 521, 0, "Numero / Parola ripetuta");
  Label5 = addLabel("Label5", 520, 32, InitialCaption(TLabel::Label5).c_str());
  Label2 = addLabel("Label2", 8, 240, InitialCaption(TLabel::Label2).c_str());

  ListBox_Parole_Singole =
      addListBox(lists.List_Parole_Singole, "List_Parole_Singole", {120, 57, 192, 204},
                 "Parole singole", &TWordCommands::List_Parole_SingoleClick);
  ListBox_Parole_Ripetute =
      addListBox(lists.List_Parole_Ripetute, "List_Parole_Ripetute", {320, 57, 192, 206},
                 "File originale", &TWordCommands::List_Parole_RipetuteClick);
  ListBox_Conta_Parole_Ripetute =
      addListBox(lists.List_Conta_Parole_Ripetute, "List_Conta_Parole_Ripetute", {520, 58, 192, 205},
                 "Numero / Parola ripetuta", &TWordCommands::List_Conta_Parole_RipetuteClick);

  B_Cancella_elemento = addButton("B_Cancella_elemento", {8, 56, 104, 25}, "Cancella elemento",
                                  &TWordCommands::B_Cancella_elementoClick);
  B_Elimina_doppioni = addButton("B_Elimina_doppioni", {9, 96, 104, 28}, "Elimina doppioni",
                                 &TWordCommands::B_Elimina_doppioniClick);
  B_Conta_ripetizioni = addButton("B_Conta_ripetizioni", {9, 136, 105, 28}, "Conta ripetizioni",
                                  &TWordCommands::B_Conta_ripetizioniClick);
  B_Conta_ripetizioni->setEnabled(false);

  OpenDialog1 = new TOpenDialog(this);

  setTabOrder(ListBox_Parole_Singole, B_Cancella_elemento);
  setTabOrder(B_Cancella_elemento, B_Elimina_doppioni);
  setTabOrder(B_Elimina_doppioni, ListBox_Parole_Ripetute);
  setTabOrder(ListBox_Parole_Ripetute, ListBox_Conta_Parole_Ripetute);
  setTabOrder(ListBox_Conta_Parole_Ripetute, B_Conta_ripetizioni);
  ListBox_Parole_Singole->setFocus();

  placeWindow();
  setAcceptDrops(true);
  connect(runner_, &TCommandRunner::Idle, this, &TForm1::closeWhenIdle);
  connect(runner_, &TCommandRunner::Idle, this, [this] { FollowInputFocus(this); });
}

// Defined here and not in the header, because the unique_ptr members need the full types of the
// progress box and the close filter to delete them.
TForm1::~TForm1() = default;

void TForm1::buildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  bar->setNativeMenuBar(false);
  bar->setFixedHeight(scaling_.Scale(kMenuBarHeight));
  MenuItem1 = bar->addMenu(QStringLiteral("File"));
  MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
  MenuItem2 = MenuItem1->addAction(QStringLiteral("Apri"));
  MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
  MenuItem3 = bar->addMenu(QStringLiteral("Modifica"));
  MenuItem3->setObjectName(QStringLiteral("MenuItem3"));
  MenuItem4 = MenuItem3->addAction(QStringLiteral("Cancella ListBox"));
  MenuItem4->setObjectName(QStringLiteral("MenuItem4"));
  connect(MenuItem2, &QAction::triggered, this, [this] { requestCommand(&TWordCommands::MenuItem2Click); });
  connect(MenuItem4, &QAction::triggered, this, [this] { requestCommand(&TWordCommands::MenuItem4Click); });
  // F10 enters the menu bar, as the desktop's keyboard menu navigation does.
  auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(menuKey, &QShortcut::activated, this, [bar] { EnterMenuBar(bar); });
}

// No layout manages the children of client_, so the label has to be moved and sized by hand. The
// text is taken as UTF-8.
QLabel* TForm1::addLabel(const char* name, int left, int top, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), client_);
  label->setObjectName(QString::fromLatin1(name));
  label->setFocusPolicy(Qt::NoFocus);
  label->setAutoFillBackground(false);
  label->move(scaling_.Scale(QPoint(left, top)));
  label->adjustSize();
  return label;
}

QPushButton* TForm1::addButton(const char* name, QRect geometry, const char* text,
                               void (TWordCommands::*command)()) {
  auto* button = new QPushButton(QString::fromUtf8(text), client_);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(scaling_.Scale(geometry));
  // FitCaption measures against the button's width, so the geometry must be set before this call.
  FitCaption(button, scaling_.Scale(3));
  connect(button, &QPushButton::clicked, this, [this, command] { requestCommand(command); });
  return button;
}

TWordListBox* TForm1::addListBox(TWordList& list, const char* name, QRect geometry,
                                 const char* accessibleName, void (TWordCommands::*command)()) {
  auto* box = new TWordListBox(list, widths_, client_);
  box->setObjectName(QString::fromLatin1(name));
  box->setAccessibleName(QString::fromUtf8(accessibleName));
  box->setGeometry(scaling_.Scale(geometry));
  connect(box, &TWordListBox::Clicked, this, [this, command] { requestCommand(command); });
  const auto exportCommand = [this, box](void (TListExport::*run)(const TWordListBox&)) {
    return [this, box, run] { runner_->Request([this, box, run] { (listExport_.get()->*run)(*box); }); };
  };
  TListMenu* menu = box->ContextMenu();
  connect(menu->Copia, &QAction::triggered, this, exportCommand(&TListExport::CopyItem));
  connect(menu->CopiaElenco, &QAction::triggered, this, exportCommand(&TListExport::CopyList));
  connect(menu->SalvaElenco, &QAction::triggered, this, exportCommand(&TListExport::SaveList));
  return box;
}

// Only the size is scaled, not the position: at 144 dpi the area is 1076 by 444 but still starts
// at (1409, 485). Overlapping a single screen by one pixel is enough to keep that place; otherwise
// the window goes to the top left of the primary screen's free area.
void TForm1::placeWindow() {
  const QRect area(kWindowPosition, scaling_.Scale(kWindowSize));
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->geometry().intersects(area)) {
      // Used as it stands, also when partly off screen.
      setGeometry(area);
      return;
    }
  }
  // Wholly outside every screen the window could not be seen at all.
  resize(area.size());
  if (const QScreen* primary = QGuiApplication::primaryScreen())
    move(primary->availableGeometry().topLeft());
}

// The runner's answer is dropped, so a refused request simply has no effect. The command runs from
// the event loop, after the signal that asked for it has returned.
void TForm1::requestCommand(void (TWordCommands::*command)()) {
  runner_->Request([this, command] { (commands_.*command)(); });
}

void TForm1::OpenFiles(const QStringList& paths) {
  for (const QString& path : paths) {
    // The path is captured by value because the caller's list may be gone when the request runs.
    // With two files, the first request queues the run and the second joins the same queue.
    runner_->Request([this, path] {
      // The name passes through the dialog because OpenDialogFileName reads it back from there;
      // the order of these two calls matters.
      OpenDialog1->SetFileName(path);  // made absolute there
      commands_.LoadFile(OpenDialogFileName());
    });
  }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // Looked at once a drag, not at every move.
  dragAccepted_ = !DroppableFiles(event->mimeData()).isEmpty();
  if (dragAccepted_) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (dragAccepted_) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QStringList files = DroppableFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  OpenFiles(files);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!runner_->Running()) {
    QMainWindow::closeEvent(event);
    return;
  }
  // Nothing is saved, so nothing is asked: the load stops, nothing queued
  // after it runs, and the window closes as soon as the command is over.
  event->ignore();
  closing_ = true;
  runner_->Abandon();
  loadProgress_->Stop();
  listExport_->Stop();
}

void TForm1::closeWhenIdle() {
  if (closing_) close();
}

// Covers just the labels the commands write to; Label1 and Label4 keep their fixed texts. Callers
// use the result without a null test, so a new TLabel value needs a case here as well as in
// RightLimit.
QLabel* TForm1::labelFor(TLabel label) const {
  switch (label) {
    case TLabel::Lab_N_Parole_Caricate: return Lab_N_Parole_Caricate;
    case TLabel::Lab_Parole_Cancellate: return Lab_Parole_Cancellate;
    case TLabel::Lab_Parole_residue: return Lab_Parole_residue;
    case TLabel::Label2: return Label2;
    case TLabel::Label3: return Label3;
    case TLabel::Label5: return Label5;
  }
  return nullptr;
}

int TForm1::LabelRoom(TLabel label) const {
  // For Label2 at 96 dpi this is 120 - 8 - 6 = 106 pixels. At 144 dpi it is 180 - 12 - 9 = 159,
  // each length being scaled before the subtraction.
  return scaling_.Scale(RightLimit(label)) - labelFor(label)->x() - scaling_.Scale(kLabelGap);
}

// The fit starts from the form's font, not the label's present one, so a short text that follows a
// condensed one returns to its natural width.
void TForm1::SetCaption(TLabel label, const std::string& text) {
  QLabel* target = labelFor(label);
  target->setText(QString::fromStdString(text));
  // Up to ten digits: condensed rather than run under its neighbour.
  FitLabel(target, font(), LabelRoom(label));
}

void TForm1::SetContaRipetizioniEnabled(bool enabled) { B_Conta_ripetizioni->setEnabled(enabled); }

void TForm1::ShowMessage(const std::string& text) {
  // The window is going: nobody is left to read the message.
  if (closing_) return;
  // The runner shows the busy cursor for the whole command; the arrow covers the time in which the
  // user has to answer the box.
  TOverrideCursor arrow(Qt::ArrowCursor);
  ShowMessageBox(this, QString::fromStdString(text));
}

bool TForm1::ExecuteOpenDialog() {
  TOverrideCursor arrow(Qt::ArrowCursor);
  return OpenDialog1->Execute();
}

// Gives the name as bytes in the file system's encoding. LoadProgress turns such bytes back with
// decodeName, so the two must stay a matching pair.
std::string TForm1::OpenDialogFileName() {
  return QFile::encodeName(OpenDialog1->FileName()).toStdString();
}

void TForm1::Refresh() {
  // The form's own surface and labels now; the lists and buttons later.
  // Painting a list that grows by one entry per call would lay it out anew
  // every time.
  QRegion surface(client_->rect());
  QWidget* later[] = {ListBox_Parole_Singole, ListBox_Parole_Ripetute,
                            ListBox_Conta_Parole_Ripetute, B_Cancella_elemento,
                            B_Elimina_doppioni, B_Conta_ripetizioni};
  // The widgets are children of client_, so their geometry is in the same coordinates as the
  // surface they are cut from.
  for (QWidget* widget : later) surface -= widget->geometry();
  // repaint draws at once, even though the running command has not returned to the event loop.
  // update only marks a widget for the next paint, and repeated calls merge into one, so many
  // calls in a row need not cost a list painting each.
  client_->repaint(surface);
  for (QWidget* widget : later) widget->update();
}

void TForm1::AwaitLoad(const std::string& fileName, TLoadWatch& load) {
  loadProgress_->Await(QFile::decodeName(QByteArray::fromStdString(fileName)), load);
}

}  // namespace contaparole
