// A long random session in the real window.  Every step gives one command
// the way a user can (mouse, keys, the menu, an assistive technology's
// action), answers every box it brings up (file dialog with good, bad, missing
// and endless files, message and error boxes, the progress box's "Annulla"),
// and then compares the lists, counters, readouts and "Conta ripetizioni"
// with a plain model of the commands kept by the test.
//
// Now and then a request comes while a command's box is up: a click on the
// window, or an assistive technology's action on a button or menu item.  One
// command runs at a time, and such a request is refused: it does nothing at
// all, and the model expects exactly that.
//
// Settings (environment):
//   CONTAPAROLE_SESSION_SEED    a number, or "random" (the default); printed first
//   CONTAPAROLE_SESSION_STEPS   how many steps (default 900, about a minute)
//   CONTAPAROLE_SESSION_NESTED  0: no assistive-technology action while a box
//                               of a running command is up (default 1)
//   CONTAPAROLE_SESSION_TRACE   1: print every step
// A failing step prints the seed, the step and the path; the same seed and
// steps run the same session again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "count_entry.h"
#include "form_services.h"
#include "gui_test_main.h"
#include "plain_list.h"

using contaparole::TLabel;
using contaparole::TWordListBox;
using contaparole::testing::TPlainList;

namespace {

enum TListId { kLeft, kMiddle, kRight };
const char* const kListNames[] = {"left", "middle", "right"};

// What the commands do to the lists and labels, restated as plainly as
// possible: sorted vectors, one item at a time.
class TPlainWindow {
 public:
  TPlainList lists[3];
  std::map<TLabel, std::string> captions = [] {
    std::map<TLabel, std::string> initial;
    for (const TLabel label : contaparole::kCommandLabels) initial[label] = contaparole::InitialCaption(label);
    return initial;
  }();
  bool countEnabled = false;

  // Every line reduced, byte by byte, to the letters a-z and the bytes of
  // à è é ì ò ù; both lists get every word.
  static std::vector<std::string> WordsOf(std::string bytes) {
    bytes = bytes.substr(0, bytes.find('\x1a'));  // Ctrl-Z ends the data
    std::vector<std::string> words;
    std::string word;
    bool inLine = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == '\n' || c == '\r') {
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        words.push_back(std::exchange(word, {}));
        inLine = false;
        continue;
      }
      inLine = true;
      const bool letter = (c >= 'a' && c <= 'z') || c == 0xA0 || c == 0xA8 || c == 0xA9 || c == 0xAC ||
                          c == 0xB2 || c == 0xB9 || c == 0xC3;
      if (letter) word += static_cast<char>(c);
    }
    if (inLine) words.push_back(word);
    return words;
  }
  void Load(const std::string& bytes) {
    for (const std::string& word : WordsOf(bytes)) {
      lists[kLeft].Add(word);
      lists[kMiddle].Add(word);
    }
    captions[TLabel::Lab_N_Parole_Caricate] = "Numero parole iniziali:" + count(kMiddle);
  }
  // The boxes are what the command shows; empty when it shows none.
  std::string Thin() {
    TPlainList& left = lists[kLeft];
    if (left.items.empty()) return "ListBox vuoto!";
    const int MAX = static_cast<int>(left.items.size()) - 1;
    for (int i = MAX; i >= 1; --i) {
      left.selected = i;
      if (left.items[i - 1] == left.items[i]) left.DeleteSelected();
    }
    countEnabled = true;
    captions[TLabel::Lab_N_Parole_Caricate] = "Numero parole iniziali:" + count(kMiddle);
    captions[TLabel::Lab_Parole_residue] = "Numero parole residue: " + count(kLeft);
    captions[TLabel::Lab_Parole_Cancellate] =
        "Numero parole cancellate: " + std::to_string(MAX - static_cast<int>(left.items.size()) + 1);
    return {};
  }
  // Every left item gets an entry with the copies of its word in the middle
  // list; the left selection ends on the last word, the middle one on the
  // last item.
  std::string Count() {
    TPlainList &left = lists[kLeft], &middle = lists[kMiddle];
    if (left.items.empty()) return "Elenco parole vuoto!";
    for (std::size_t i = 0; i < left.items.size(); ++i) {
      left.selected = static_cast<int>(i);
      const auto copies = std::count(middle.items.begin(), middle.items.end(), left.items[i]);
      lists[kRight].Add(contaparole::CountEntry(static_cast<std::uint32_t>(copies), left.items[i]));
    }
    if (!middle.items.empty()) middle.selected = static_cast<int>(middle.items.size()) - 1;
    return {};
  }
  std::string DeleteWord() {
    if (lists[kLeft].selected < 0) return "Non hai selezionato alcun elemento!";
    lists[kLeft].DeleteSelected();
    return {};
  }
  void ClearAll() {
    for (TPlainList& list : lists) list = TPlainList();
    captions[TLabel::Lab_N_Parole_Caricate] = "Numero parole iniziali: 0";
    captions[TLabel::Lab_Parole_Cancellate] = "Numero parole cancellate: 0";
    captions[TLabel::Lab_Parole_residue] = "Numero parole residue: 0";
  }
  // A user's click or key in a list: the selection moves to `row` (-1: stays)
  // and the list's readout shows it.
  void Click(TListId list, int row) {
    if (row >= 0) lists[list].selected = row;
    const std::string number = std::to_string(lists[list].selected + 1);
    switch (list) {
      case kLeft: captions[TLabel::Label2] = "Elemento n. : " + number; break;
      case kMiddle: captions[TLabel::Label3] = "Elemento selezionato n. : " + number; break;
      case kRight: captions[TLabel::Label5] = "Elemento selezionato n. : " + number; break;
    }
  }

 private:
  std::string count(TListId list) const { return std::to_string(lists[list].items.size()); }
};

// Feeds a FIFO from a thread of its own: the given bytes spread over about a
// second and then the end (a slow file), or lines until told to stop (a file
// that never ends).  The writer is there when the reader opens the FIFO (else
// the reader would find an empty file) and never blocks once it writes.
class TFifoWriter {
 public:
  static constexpr int kChunks = 50;
  static constexpr auto kPause = std::chrono::milliseconds(20);

  TFifoWriter(std::string fifo, std::string bytes, bool endless)
      : fifo_(std::move(fifo)), bytes_(std::move(bytes)), endless_(endless) {
    thread_ = std::thread([this] {
      const int fd = ::open(fifo_.c_str(), O_WRONLY);  // waits for the reader
      opened_ = true;
      if (fd < 0) return;
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
      std::size_t sent = 0;
      for (int chunk = 1; !stop_ && (endless_ || chunk <= kChunks); ++chunk) {
        const std::string piece = endless_ ? std::string("senza\nfine\n")
                                           : bytes_.substr(sent, bytes_.size() * chunk / kChunks - sent);
        const ssize_t written = ::write(fd, piece.data(), piece.size());
        if (written < 0 && errno != EAGAIN) break;
        if (!endless_) sent += std::max<ssize_t>(written, 0);
        if (!endless_ && written < static_cast<ssize_t>(piece.size())) --chunk;  // the rest next time
        std::this_thread::sleep_for(kPause);
      }
      ::close(fd);
    });
  }
  ~TFifoWriter() {
    stop_ = true;
    // A reader that never came: be it, so that the writer's open returns.
    while (!opened_) {
      const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (fd >= 0) ::close(fd);
    }
    thread_.join();
  }

 private:
  const std::string fifo_;
  const std::string bytes_;
  const bool endless_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> opened_{false};
  std::thread thread_;
};

// How a box is answered, and what else happens while it is up.
constexpr int kLeaveOpen = -1;  // the progress box of a load left to end
enum class TNested { None, WindowClick, AccessibleButton, AccessibleMenuItem };
struct TBoxPlan {
  std::string expected;  // as Describe() puts it
  QString path;          // the open dialog: the name typed (empty: Esc)
  bool directoryFirst = false;  // the dialog: a folder's name first, which goes into it
  int closeWay = 0;      // which of the ways to close the box
  TNested nested = TNested::None;
  int nestedTarget = 0;
};

const char* const kButtonNames[] = {"B_Cancella_elemento", "B_Elimina_doppioni", "B_Conta_ripetizioni"};

std::string NestedName(TNested kind, int target) {
  switch (kind) {
    case TNested::None: return "nothing";
    case TNested::WindowClick: return std::string("mouse on ") + kButtonNames[target % 3];
    case TNested::AccessibleButton: return std::string("accessible action on ") + kButtonNames[target % 3];
    case TNested::AccessibleMenuItem: return target % 2 ? "accessible action on Cancella ListBox" : "accessible action on Apri";
  }
  return {};
}

// What a modal box is, in one line: "dialog", "progress", "message: text",
// "error: first line".
std::string Describe(QWidget* box) {
  if (qobject_cast<QFileDialog*>(box)) return "dialog";
  if (qobject_cast<QProgressDialog*>(box)) return "progress";
  if (auto* message = qobject_cast<QMessageBox*>(box)) {
    const bool error = message->icon() == QMessageBox::Critical;
    return (error ? "error: " : "message: ") + message->text().section(QLatin1Char('\n'), 0, 0).toStdString();
  }
  return std::string("other: ") + box->metaObject()->className() + " " + box->windowTitle().toStdString();
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : " | ") + text;
  return "[" + joined + "]";
}

}  // namespace

// Drives the real window: gives the commands through each path and answers
// the boxes from a timer that runs inside their event loops.
class TSessionDriver : public QObject {
 public:
  TSessionDriver(TTestForm& form, const QString& folder) : form_(form), folder_(folder) {
    answerer_.setInterval(5);
    connect(&answerer_, &QTimer::timeout, this, [this] { tick(); });
    answerer_.start();
  }

  TTestForm& form_;
  const QString folder_;
  std::vector<std::string> seen;  // the boxes of this step, as they came

  // The boxes the next step should bring up, in order, and how to answer them.
  void Expect(std::deque<TBoxPlan> plans) {
    plans_ = std::move(plans);
    seen.clear();
  }

  // The window active and holding the keyboard, no menu open: where the user
  // starts every step.
  bool Ready() {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    const auto ready = [this] {
      return QApplication::activeWindow() == &form_ && QGuiApplication::focusWindow() == form_.windowHandle();
    };
    if (ready()) return true;
    form_.activateWindow();
    return QTest::qWaitFor(ready);
  }

  // Waits until the command and its boxes are over.
  bool Settle() {
    const auto idle = [this] {
      const QPushButton* buttons[] = {form_.B_Cancella_elemento, form_.B_Elimina_doppioni,
                                      form_.B_Conta_ripetizioni};
      return !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
             !QGuiApplication::overrideCursor() &&
             std::none_of(std::begin(buttons), std::end(buttons), [](auto* b) { return b->isDown(); });
    };
    for (int round = 0; round < 3; ++round) {
      if (!QTest::qWaitFor(idle, 30000)) return false;
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
    return idle();
  }

  // The paths ---------------------------------------------------------------

  void MouseClick(QWidget* widget, QPoint at) {
    QTest::mouseClick(form_.windowHandle(), Qt::LeftButton, {}, widget->mapTo(&form_, at));
  }
  void MouseClickButton(QPushButton* button) { MouseClick(button, button->rect().center()); }
  // A click as the window system hands it over, without the turn of the
  // event loop that QTest::mouseClick adds: a request it makes has not run
  // when this returns, so a second click lands in the same turn, as when both
  // come in one batch of the X server's events.
  void MouseClickButtonInThisTurn(QPushButton* button) {
    QWindow* window = form_.windowHandle();
    const QPointF at = button->mapTo(&form_, button->rect().center());
    const QPointF global = window->mapToGlobal(at);
    // The clock as QTest keeps it: the next press is never a double click.
    ++QTest::lastMouseTimestamp;
    qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {},
                        QTest::lastMouseTimestamp);
    qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                        QTest::lastMouseTimestamp);
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
  }
  void MouseClickRow(TWordListBox* box, int row) {
    MouseClick(box->viewport(), QPoint(box->viewport()->width() / 2, box->RowRect(row).center().y()));
  }
  void MouseClickBelowRows(TWordListBox* box, int rows) {
    const int y = (rows - box->TopRow()) * box->RowHeight() + box->RowHeight() / 2;
    MouseClick(box->viewport(), QPoint(box->viewport()->width() / 2, std::min(y, box->viewport()->height() - 2)));
  }
  // Opens the menu with the mouse and clicks the item.
  bool MouseMenu(QMenu* menu, QAction* item) {
    QMenuBar* bar = form_.menuBar();
    MouseClick(bar, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return false;
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return true;
  }
  static void Press(Qt::Key key) {
    if (QWindow* target = QGuiApplication::focusWindow()) QTest::keyClick(target, key);
  }
  // Tab until `target` has the focus.
  bool TabTo(QWidget* target) {
    for (int i = 0; i < 8 && QApplication::focusWidget() != target; ++i) {
      Press(Qt::Key_Tab);
      QCoreApplication::processEvents();
    }
    return QApplication::focusWidget() == target;
  }
  static std::string FocusName() {
    const QWidget* focus = QApplication::focusWidget();
    return !focus ? "nothing" : focus->objectName().isEmpty() ? focus->metaObject()->className()
                                                               : focus->objectName().toStdString();
  }
  // F10 to the menu bar, Right to the menu, Down opens it, Down to the item,
  // Enter.
  bool KeyMenu(QMenu* menu, QAction* item) {
    Press(Qt::Key_F10);
    if (menu == form_.MenuItem3) Press(Qt::Key_Right);
    Press(Qt::Key_Down);
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return false;
    for (int i = 0; i < 4 && menu->activeAction() != item; ++i) Press(Qt::Key_Down);
    if (menu->activeAction() != item) return false;
    Press(Qt::Key_Return);
    return true;
  }
  // What the accessibility bridge does for a screen reader's "press".
  static void AccessibleButton(QPushButton* button) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  }
  static void AccessibleMenuItem(QMenu* menu, QAction* item) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu)->child(menu->actions().indexOf(item));
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  }

  // A request while a command's box is up.
  void Nested(TNested kind, int target) {
    QPushButton* buttons[] = {form_.B_Cancella_elemento, form_.B_Elimina_doppioni, form_.B_Conta_ripetizioni};
    switch (kind) {
      case TNested::None: break;
      case TNested::WindowClick: MouseClickButton(buttons[target % 3]); break;
      case TNested::AccessibleButton: AccessibleButton(buttons[target % 3]); break;
      case TNested::AccessibleMenuItem:
        if (target % 2)
          AccessibleMenuItem(form_.MenuItem3, form_.MenuItem4);
        else
          AccessibleMenuItem(form_.MenuItem1, form_.MenuItem2);
        break;
    }
  }

 private:
  // One box at a time, the topmost: seen, activated (no window manager does
  // it under Xvfb), the nested request made and given time to land (an
  // accessible press clicks 100 ms later), then answered.
  void tick() {
    if (inTick_) return;
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->isVisible()) return;
    inTick_ = true;
    handle(box);
    inTick_ = false;
  }

  void handle(QWidget* box) {
    constexpr int kHoldMs = 300;
    if (!box->property("session.plan").isValid()) {
      seen.push_back(Describe(box));
      // A box nobody expected is answered plainly.
      TBoxPlan plan;
      if (!plans_.empty() && plans_.front().expected == seen.back()) {
        plan = plans_.front();
        plans_.pop_front();
      } else {
        plans_.clear();
      }
      boxPlans_.push_back(plan);
      box->setProperty("session.plan", static_cast<int>(boxPlans_.size() - 1));
      box->setProperty("session.since", QVariant::fromValue(clock_.elapsed()));
      box->activateWindow();
      return;
    }
    TBoxPlan& plan = boxPlans_[box->property("session.plan").toInt()];
    const qint64 since = clock_.elapsed() - box->property("session.since").toLongLong();
    if (QApplication::activeWindow() != box && since < 1000) return;
    if (plan.nested != TNested::None) {
      Nested(std::exchange(plan.nested, TNested::None), plan.nestedTarget);
      box->setProperty("session.since", QVariant::fromValue(clock_.elapsed()));
      box->setProperty("session.held", true);
      return;
    }
    if (box->property("session.held").toBool() && since < kHoldMs) return;
    answer(box, plan);
  }

  void answer(QWidget* box, TBoxPlan& plan) {
    if (auto* dialog = qobject_cast<QFileDialog*>(box)) {
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (plan.directoryFirst) {
        // Into the folder; the dialog stays up.
        plan.directoryFirst = false;
        name->clear();
        QTest::keyClicks(name, folder_);
        QTest::keyClick(name, Qt::Key_Return);
        return;
      }
      if (plan.path.isEmpty()) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        return;
      }
      name->clear();
      QTest::keyClicks(name, plan.path);
      QTest::keyClick(name, Qt::Key_Return);
      return;
    }
    if (auto* progress = qobject_cast<QProgressDialog*>(box)) {
      auto* annulla = progress->findChild<QPushButton*>();
      if (plan.closeWay == kLeaveOpen) {
        return;
      } else if (plan.closeWay == 0) {
        QTest::mouseClick(annulla, Qt::LeftButton);
      } else if (plan.closeWay == 1) {
        QTest::keyClick(progress, Qt::Key_Escape);
      } else if (!annulla->isDown()) {
        AccessibleButton(annulla);  // its click lands 100 ms later
      }
      return;
    }
    // A message or error box: Enter, Space on its focused button, Esc, the
    // close box.  Never "Abort".
    auto* message = qobject_cast<QMessageBox*>(box);
    QWidget* focused = message ? box->focusWidget() : nullptr;
    switch (plan.closeWay) {
      case 0: QTest::keyClick(box, Qt::Key_Return); break;
      case 1:
        if (focused && focused == message->defaultButton())
          QTest::keyClick(focused, Qt::Key_Space);
        else
          QTest::keyClick(box, Qt::Key_Return);
        break;
      case 2: QTest::keyClick(box, Qt::Key_Escape); break;
      default: box->close(); break;
    }
  }

  QTimer answerer_;
  QElapsedTimer clock_ = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  bool inTick_ = false;
  std::deque<TBoxPlan> plans_;
  std::deque<TBoxPlan> boxPlans_;  // every box seen, with its plan (boxes hold an index)
};

// The session's settings, read once before the test starts.
struct TSessionSettings {
  quint64 seed = 0;
  int steps = 900;
  bool nested = true;
  bool trace = false;

  static TSessionSettings FromEnvironment() {
    TSessionSettings settings;
    bool given = false;
    settings.seed = qgetenv("CONTAPAROLE_SESSION_SEED").toULongLong(&given);
    if (!given) {
      std::random_device device;
      settings.seed = (quint64{device()} << 32) | device();
    }
    if (qEnvironmentVariableIsSet("CONTAPAROLE_SESSION_STEPS"))
      settings.steps = qEnvironmentVariableIntValue("CONTAPAROLE_SESSION_STEPS");
    settings.nested = qgetenv("CONTAPAROLE_SESSION_NESTED") != "0";
    settings.trace = qgetenv("CONTAPAROLE_SESSION_TRACE") == "1";
    return settings;
  }
};

class SessionTest : public QObject {
  Q_OBJECT

 public:
  explicit SessionTest(const TSessionSettings& settings) : settings_(settings), rng_(settings.seed) {}

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    std::signal(SIGPIPE, SIG_IGN);  // the endless writer outlives a stopped reader
  }

  void randomSession() {
    TTestForm form;
    QVERIFY(ShowActive(&form));
    TSessionDriver driver(form, dir_.path());
    for (int number = 1; number <= settings_.steps; ++number) {
      const std::string where = "seed " + std::to_string(settings_.seed) + ", step " + std::to_string(number);
      const std::string again = "  run again with CONTAPAROLE_SESSION_SEED=" + std::to_string(settings_.seed) +
                                " CONTAPAROLE_SESSION_STEPS=" + std::to_string(number) +
                                (settings_.nested ? "" : " CONTAPAROLE_SESSION_NESTED=0");
      QVERIFY2(driver.Ready(), (where + ": the window did not become active\n" + again).c_str());
      std::string path = step(driver);
      path += nestedNotes_;
      if (settings_.trace) std::printf("step %d: %s\n", number, path.c_str());
      QVERIFY2(!path.empty() && path.front() != '!', (where + ", path " + path + ": the path could not be taken\n" + again).c_str());
      const bool settled = driver.Settle();
      writer_.reset();
      const std::string found = differences(driver);
      QVERIFY2(settled && found.empty(), (where + ", path " + path + ":\n" +
                                          (settled ? "" : "  the command did not end\n") + found + again)
                                             .c_str());
    }
  }

 private:
  int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  // One step: the model told what the command should do, the boxes it should
  // bring up planned, the command given through a path chosen at random.
  // Returns the path's name; a name starting with '!' means the path could
  // not be taken (a menu that did not open, a button Tab did not reach).
  std::string step(TSessionDriver& driver) {
    nestedNotes_.clear();
    // In percent: 16 "Apri", 30 a button, 4 "Cancella ListBox", 25 a click
    // in a list, 4 two requests in one turn, 21 a key in a list.
    const int roll = pick(1, 100);
    if (roll <= 16) return loadStep(driver);
    if (roll <= 46) return buttonStep(driver);
    if (roll <= 50) {
      model_.ClearAll();
      expect(driver, {});
      return giveMenu(driver, form(driver).MenuItem3, form(driver).MenuItem4) + " Cancella ListBox";
    }
    if (roll <= 75) return clickStep(driver);
    if (roll <= 79) return twoInOneTurnStep(driver);
    return keyStep(driver);
  }

  static TTestForm& form(TSessionDriver& driver) { return driver.form_; }

  void expect(TSessionDriver& driver, std::deque<TBoxPlan> plans) {
    expectedBoxes_.clear();
    for (const TBoxPlan& plan : plans) expectedBoxes_.push_back(plan.expected);
    driver.Expect(std::move(plans));
  }

  // A plan for a box, now and then with a request made while it is up, which
  // the window refuses: it does nothing at all.
  TBoxPlan box(std::string expected, int closeWays) {
    TBoxPlan plan;
    plan.expected = std::move(expected);
    plan.closeWay = pick(0, closeWays - 1);
    if (chance(15)) {
      // A click on the window is held back by the box's modality; an
      // accessible action reaches the widget directly.
      const int kind = pick(0, settings_.nested ? 2 : 0);
      plan.nested = kind == 0 ? TNested::WindowClick : kind == 1 ? TNested::AccessibleButton : TNested::AccessibleMenuItem;
      plan.nestedTarget = pick(0, 5);
      const std::string boxKind = plan.expected.substr(0, plan.expected.find(':'));
      nestedNotes_ += "; while the " + (boxKind == "dialog" ? std::string("open dialog") : boxKind + " box") +
                      " is up: " +
                      NestedName(plan.nested, plan.nestedTarget);
    }
    return plan;
  }
  std::string loadStep(TSessionDriver& driver) {
    const std::string annullata = "message: Operazione di apertura annullata";
    const int roll = pick(1, 100);
    std::string kind;
    if (roll <= 60) {
      const std::string bytes = fileBytes(kind);
      const QString path = writeFile(bytes);
      TBoxPlan dialog = box("dialog", 1);
      dialog.path = path;
      model_.Load(bytes);
      expect(driver, {dialog});
    } else if (roll <= 68) {
      kind = "a missing file";
      TBoxPlan dialog = box("dialog", 1);
      dialog.path = dir_.filePath(QStringLiteral("manca-%1.txt").arg(++fileNumber_));
      expect(driver, {dialog, box("error: File not found.", 4)});
    } else if (roll <= 78) {
      kind = "the dialog cancelled";
      expect(driver, {box("dialog", 1), box(annullata, 4)});
    } else if (roll <= 86) {
      kind = "a folder's name, then the dialog cancelled";
      TBoxPlan dialog = box("dialog", 1);
      dialog.directoryFirst = true;
      expect(driver, {dialog, box(annullata, 4)});
    } else if (roll <= 93) {
      kind = "an endless file stopped with Annulla";
      const QString fifo = makeFifo(writer_, {}, true);
      if (fifo.isEmpty()) return "!mkfifo failed";
      TBoxPlan dialog = box("dialog", 1);
      dialog.path = fifo;
      expect(driver, {dialog, box("progress", 3), box(annullata, 4)});
    } else {
      std::string bytes = fileBytes(kind);
      // Ctrl-Z would end the load before the progress box shows.
      std::erase(bytes, '\x1a');
      kind = "a slow file of " + kind + ", left to end";
      const QString fifo = makeFifo(writer_, bytes, false);
      if (fifo.isEmpty()) return "!mkfifo failed";
      TBoxPlan dialog = box("dialog", 1);
      dialog.path = fifo;
      TBoxPlan progress = box("progress", 1);
      progress.closeWay = kLeaveOpen;
      model_.Load(bytes);
      expect(driver, {dialog, progress});
    }
    return giveMenu(driver, form(driver).MenuItem1, form(driver).MenuItem2) + " Apri, " + kind;
  }

  // The bytes of a small word file: plain words, or bytes a file of words
  // should not hold.
  std::string fileBytes(std::string& kind) {
    static const char* const words[] = {"casa", "mare", "sole", "perché", "città", "Ciao, Mondo!", "È",
                                        "caffè", "ape", "l'acqua", "123", "HELLO", "più", "così",
                                        "aaa", "zzz", "", "Perù", "però", "é"};
    static const char* const oddBytes[] = {"\xC3", "\xC3\xC3\xA8", "\xA9", "\xFF\xFE", std::string_view("\0", 1).data(),
                                           "\xEF\xBB\xBF", "\xC2\xA9", "\xE2\x82", "\t", " "};
    const auto word = [&] { return std::string(words[pick(0, std::size(words) - 1)]); };
    std::string bytes;
    const int roll = pick(1, 100);
    if (roll <= 45) {
      kind = "words";
      for (int n = pick(0, 30); n > 0; --n) bytes += word() + "\n";
      if (!bytes.empty() && chance(30)) bytes.pop_back();  // no end after the last line
    } else if (roll <= 85) {
      kind = "bad bytes (malformed UTF-8, NUL, CR LF, CR, empty lines)";
      static const char* const ends[] = {"\n", "\r\n", "\r", "\n\r", "\n\n"};
      for (int n = pick(0, 25); n > 0; --n) {
        for (int piece = pick(0, 3); piece > 0; --piece) {
          if (chance(50)) {
            bytes += word();
          } else {
            const int odd = pick(0, std::size(oddBytes) - 1);
            bytes += odd == 4 ? std::string(1, '\0') : std::string(oddBytes[odd]);
          }
        }
        bytes += ends[pick(0, std::size(ends) - 1)];
      }
      if (chance(5)) bytes.insert(pick(0, bytes.size()), 1, '\x1a');  // Ctrl-Z: the data ends here
    } else if (roll <= 92) {
      kind = "UTF-16";
      for (int n = pick(1, 10); n > 0; --n)
        for (const char16_t c : QString::fromStdString(word() + "\r\n").toStdU16String()) {
          bytes += static_cast<char>(c & 0xFF);
          bytes += static_cast<char>(c >> 8);
        }
    } else {
      kind = "many words";
      for (int n = pick(100, 400); n > 0; --n) bytes += word() + char('a' + pick(0, 25)) + "\n";
    }
    return bytes;
  }

  // A FIFO with its writer: the load reads what the writer sends as it comes.
  QString makeFifo(std::unique_ptr<TFifoWriter>& writer, std::string bytes, bool endless) {
    const QString fifo = dir_.filePath(QStringLiteral("fifo-%1").arg(++fileNumber_));
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0) return {};
    writer = std::make_unique<TFifoWriter>(QFile::encodeName(fifo).toStdString(), std::move(bytes), endless);
    return fifo;
  }

  QString writeFile(const std::string& bytes) {
    const QString path = dir_.filePath(QStringLiteral("parole-%1.txt").arg(++fileNumber_));
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << bytes;
    return path;
  }

  std::string giveMenu(TSessionDriver& driver, QMenu* menu, QAction* item) {
    switch (pick(0, 2)) {
      case 0: return driver.MouseMenu(menu, item) ? "mouse: menu" : "!mouse: the menu did not open";
      case 1: return driver.KeyMenu(menu, item) ? "keys: menu" : "!keys: the menu item was not reached";
      default: TSessionDriver::AccessibleMenuItem(menu, item); return "accessible action: menu item";
    }
  }

  std::string buttonStep(TSessionDriver& driver) {
    TTestForm& window = form(driver);
    const int which = pick(0, 2);
    QPushButton* button = which == 0 ? window.B_Cancella_elemento : which == 1 ? window.B_Elimina_doppioni
                                                                               : window.B_Conta_ripetizioni;
    const bool enabled = which < 2 || model_.countEnabled;
    std::string message;
    if (which == 0) message = model_.DeleteWord();
    if (which == 1) message = model_.Thin();
    if (which == 2 && enabled) message = model_.Count();
    std::deque<TBoxPlan> plans;
    if (!message.empty()) plans.push_back(box("message: " + message, 4));
    expect(driver, std::move(plans));
    const std::string name = " " + button->objectName().toStdString() + (enabled ? "" : " (disabled)");
    switch (pick(0, 2)) {
      case 0:
        driver.MouseClickButton(button);
        return "mouse:" + name;
      case 1:
        // Tab skips a disabled button; the mouse it is, then.
        if (!enabled) {
          driver.MouseClickButton(button);
          return "mouse:" + name;
        }
        if (!driver.TabTo(button)) return "!keys: Tab did not reach" + name + " (the focus is on " + TSessionDriver::FocusName() + ")";
        TSessionDriver::Press(Qt::Key_Space);
        return "keys: Tab, Space on" + name;
      default:
        TSessionDriver::AccessibleButton(button);
        return "accessible action:" + name;
    }
  }

  // Two requests in one turn, before either has started: a click on a
  // button and an accessible action on "Cancella ListBox", or two clicks.
  // Both are made before the first runs, so neither comes while a box is up;
  // they run one after the other, in order.
  std::string twoInOneTurnStep(TSessionDriver& driver) {
    TTestForm& window = form(driver);
    QPushButton* buttons[] = {window.B_Cancella_elemento, window.B_Elimina_doppioni, window.B_Conta_ripetizioni};
    // 0-2: a button, 3: "Cancella ListBox"
    const int first = pick(0, 3), second = pick(0, 3);
    const bool countEnabled = model_.countEnabled;  // as both requests find it
    const auto run = [&](int request) -> std::string {
      switch (request) {
        case 0: return model_.DeleteWord();
        case 1: return model_.Thin();
        case 2: return countEnabled ? model_.Count() : std::string();
        default: model_.ClearAll(); return {};
      }
    };
    const std::string firstMessage = run(first);
    const std::string secondMessage = run(second);
    std::deque<TBoxPlan> plans;
    for (const std::string& message : {firstMessage, secondMessage})
      if (!message.empty()) plans.push_back(box("message: " + message, 4));
    expect(driver, std::move(plans));
    std::string path = "two in one turn:";
    for (const int request : {first, second}) {
      if (request < 3) {
        driver.MouseClickButtonInThisTurn(buttons[request]);
        path += " mouse on " + buttons[request]->objectName().toStdString();
      } else {
        TSessionDriver::AccessibleMenuItem(window.MenuItem3, window.MenuItem4);
        path += " accessible action on Cancella ListBox";
      }
      path += ";";
    }
    path.pop_back();
    return path;
  }

  TWordListBox* listBox(TSessionDriver& driver, TListId list) {
    TTestForm& window = form(driver);
    TWordListBox* boxes[] = {window.ListBox_Parole_Singole, window.ListBox_Parole_Ripetute,
                             window.ListBox_Conta_Parole_Ripetute};
    return boxes[list];
  }

  // A click on a row in sight, or below the last row when there is room.
  std::string clickStep(TSessionDriver& driver) {
    const auto list = static_cast<TListId>(pick(0, 2));
    TWordListBox* box = listBox(driver, list);
    expect(driver, {});
    const int count = static_cast<int>(model_.lists[list].items.size());
    const int top = box->TopRow();
    const int inSight = box->RowsInSight();
    const bool roomBelow = count - top < inSight;
    if (count == 0 || (roomBelow && chance(25))) {
      driver.MouseClickBelowRows(box, count);
      model_.Click(list, -1);
      return std::string("mouse: below the last row of the ") + kListNames[list] + " list";
    }
    const int row = pick(top, std::min(count - 1, top + inSight - 1));
    driver.MouseClickRow(box, row);
    model_.Click(list, row);
    return std::string("mouse: row ") + std::to_string(row) + " of the " + kListNames[list] + " list";
  }

  // Tab into a list, then a navigation key: the selection moves (from the
  // first row when none is selected) and the readout follows; a key that
  // moves nothing shows nothing.
  std::string keyStep(TSessionDriver& driver) {
    const auto list = static_cast<TListId>(pick(0, 2));
    TWordListBox* box = listBox(driver, list);
    expect(driver, {});
    const std::string where = std::string(" in the ") + kListNames[list] + " list";
    if (!driver.TabTo(box)) return "!keys: Tab did not reach the list" + where + " (the focus is on " + TSessionDriver::FocusName() + ")";
    static const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_Up, "Up"},         {Qt::Key_Down, "Down"},
                                                           {Qt::Key_PageUp, "PageUp"}, {Qt::Key_PageDown, "PageDown"},
                                                           {Qt::Key_Home, "Home"},     {Qt::Key_End, "End"}};
    const auto [key, keyName] = keys[pick(0, std::size(keys) - 1)];
    const int count = static_cast<int>(model_.lists[list].items.size());
    const int current = model_.lists[list].selected;
    const int page = std::max(1, box->RowsInSight() - 1);
    int target = 0;
    switch (key) {
      case Qt::Key_Up: target = current - 1; break;
      case Qt::Key_Down: target = current + 1; break;
      case Qt::Key_PageUp: target = current - page; break;
      case Qt::Key_PageDown: target = current + page; break;
      case Qt::Key_End: target = count - 1; break;
      default: break;
    }
    if (current < 0 && key != Qt::Key_End) target = 0;
    target = std::clamp(target, 0, std::max(0, count - 1));
    if (count > 0 && target != current) model_.Click(list, target);
    TSessionDriver::Press(key);
    return std::string("keys: Tab, ") + keyName + where;
  }

  // What differs between the window and the model, or empty.
  std::string differences(TSessionDriver& driver) {
    TTestForm& window = form(driver);
    std::string found;
    for (const TListId list : {kLeft, kMiddle, kRight}) {
      const TPlainList& plain = model_.lists[list];
      const contaparole::TWordList& real = listBox(driver, list)->List();
      const std::vector<std::string> items = contaparole::testing::ItemsOf(real);
      if (items != plain.items) {
        std::size_t at = 0;
        while (at < items.size() && at < plain.items.size() && items[at] == plain.items[at]) ++at;
        const auto item = [at](const std::vector<std::string>& of) {
          return at < of.size() ? "'" + of[at] + "'" : std::string("(none)");
        };
        found += std::string("  ") + kListNames[list] + " list: " + std::to_string(items.size()) +
                 " items, expected " + std::to_string(plain.items.size()) + "; first difference at " +
                 std::to_string(at) + ": " + item(items) + ", expected " + item(plain.items) + "\n";
      }
      if (real.ItemIndex() != plain.selected)
        found += std::string("  ") + kListNames[list] + " list: selected " + std::to_string(real.ItemIndex()) +
                 ", expected " + std::to_string(plain.selected) + "\n";
    }
    const std::pair<TLabel, QLabel*> labels[] = {
        {TLabel::Lab_N_Parole_Caricate, window.Lab_N_Parole_Caricate},
        {TLabel::Lab_Parole_Cancellate, window.Lab_Parole_Cancellate},
        {TLabel::Lab_Parole_residue, window.Lab_Parole_residue},
        {TLabel::Label2, window.Label2},
        {TLabel::Label3, window.Label3},
        {TLabel::Label5, window.Label5}};
    for (const auto& [label, widget] : labels) {
      const std::string text = widget->text().toStdString();
      if (text != model_.captions[label])
        found += "  " + widget->objectName().toStdString() + ": '" + text + "', expected '" +
                 model_.captions[label] + "'\n";
    }
    if (window.B_Conta_ripetizioni->isEnabled() != model_.countEnabled)
      found += std::string("  Conta ripetizioni ") + (model_.countEnabled ? "disabled" : "enabled") +
               ", expected the opposite\n";
    if (driver.seen != expectedBoxes_)
      found += "  boxes: " + Joined(driver.seen) + ", expected " + Joined(expectedBoxes_) + "\n";
    return found;
  }

  const TSessionSettings settings_;
  std::mt19937_64 rng_;
  QTemporaryDir dir_;
  TPlainWindow model_;
  std::vector<std::string> expectedBoxes_;
  std::unique_ptr<TFifoWriter> writer_;
  int fileNumber_ = 0;
  std::string nestedNotes_;  // the requests planned for while a box is up
};

int main(int argc, char** argv) {
  const TSessionSettings settings = TSessionSettings::FromEnvironment();
  // First, so that every run, also one that crashes, tells how to repeat it.
  std::printf("session seed %llu, %d steps, nested requests %s\n", static_cast<unsigned long long>(settings.seed),
              settings.steps, settings.nested ? "on" : "off");
  std::fflush(stdout);
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  contaparole::TApplication application(argc, argv);
  SessionTest test(settings);
  return QTest::qExec(&test, argc, argv);
}

#include "tst_session.moc"
