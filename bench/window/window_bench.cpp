// contaparole-window-bench: the real window, driven through the steps of
// contaparole-bench, reporting for each step how long the command took, how
// long until the event loop was idle again, the longest time the event loop
// did not run meanwhile (the window frozen), and how long a paint of each
// list takes afterwards; then the process's peak memory.
//
// It runs on any Qt platform; without a display use -platform offscreen (or
// QT_QPA_PLATFORM=offscreen).  The file dialog "confirms" each FILE in turn.

#include <sys/resource.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <optional>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "application.h"
#include "form1.h"
#include "list_menu.h"
#include "road_phases.h"
#include "word_list_box.h"

#ifndef CONTAPAROLE_FORM_OWNS_LISTS
#include "word_lists.h"
#endif

namespace {

using contaparole::TForm1;
using contaparole::TWordList;
using contaparole::TWordListBox;

const char kUsage[] =
    "usage: contaparole-window-bench [--steps load,thin,count,click,delete,pagedown,end,right,copy,save,stop,clear]\n"
    "                                [--json] [--no-progress] [--stop-on SOURCE] [--stop-after MS]\n"
    "                                [--stop-in PHASE] [--save-to FILE] FILE...\n"
    "  --no-progress  loads without the progress box, to measure what it costs\n"
    "  --stop-on      what \"stop\" opens (default /dev/zero)\n"
    "  --stop-after   how long its box is up before \"Annulla\" (default 1000 ms)\n"
    "  --stop-in      \"Annulla\" as soon as the load enters PHASE (scan, texts, sort or\n"
    "                 lists) instead\n"
    "  load      \"Apri\" on every FILE in turn\n"
    "  thin      \"Elimina doppioni\"\n"
    "  count     \"Conta ripetizioni\" (skipped while its button is disabled)\n"
    "  click     a mouse click on the middle item of the left list\n"
    "  delete    \"Cancella elemento\" on the item selected then\n"
    "  pagedown  Page Down in the middle list\n"
    "  end       End in the middle list\n"
    "  right     every list scrolled to its right end\n"
    "  copy      \"Copia elenco\" on the middle list\n"
    "  save      \"Salva elenco\" of the middle list to --save-to (default: a file in the\n"
    "            temporary folder, removed afterwards)\n"
    "  stop      \"Apri\" on the --stop-on source, \"Annulla\" once its box has been up\n"
    "            --stop-after ms: the command time is from the press to the end of the load\n"
    "  clear     \"Cancella ListBox\"\n";

#ifdef CONTAPAROLE_FORM_OWNS_LISTS
// The window as it was when it owned its lists.
class TBenchForm : public TForm1 {
 public:
  TWordList& Left() { return List_Parole_Singole; }
  TWordList& Middle() { return List_Parole_Ripetute; }
#else
// The lists made first, as the program does.
struct TBenchLists {
  contaparole::TWordLists lists;
};
class TBenchForm : private TBenchLists, public TForm1 {
 public:
  TBenchForm() : TForm1(lists) {}
  using TForm1::SetLoadSettings;
  TWordList& Left() { return lists.List_Parole_Singole; }
  TWordList& Middle() { return lists.List_Parole_Ripetute; }
#endif
  std::vector<std::string> files;  // what "load" opens
  std::string stopOn;              // what "stop" opens
  QString saveTo;                  // where "save" saves
  int stopAfterMs = 1000;
  // The phase "stop" presses "Annulla" in, and how far the load has come
  // (the last phase it entered, told from its thread).
  std::optional<contaparole::TRoadPhase> stopIn;
  std::atomic<int> entered{-1};
  std::deque<std::string> toChoose;  // what the dialog confirms next
  bool withoutProgress = false;      // loads as if the window had no progress box

 private:
  void AwaitLoad(const std::string& fileName, contaparole::TLoadWatch& load) override {
    if (withoutProgress)
      contaparole::WaitForLoad(load);
    else
      TForm1::AwaitLoad(fileName, load);
  }
  // The dialog "confirms" the next file without showing itself.
  bool ExecuteOpenDialog() override {
    if (toChoose.empty()) return false;
    fileName_ = toChoose.front();
    toChoose.pop_front();
    return true;
  }
  std::string OpenDialogFileName() override { return fileName_; }
  std::string fileName_;
};

struct TStepFigures {
  std::string step;
  double commandMs = 0, idleMs = 0;
  double stallMs = 0;  // the longest time the event loop did not run
  double paintMs[3] = {0, 0, 0};
  long rssMb = 0;  // resident after the step
};

double Ms(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// The longest time the event loop did not run while it lives: a timer that
// is due every millisecond, and the longest gap between its turns.
class TStallWatch {
 public:
  TStallWatch() {
    ticks_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks_, &QTimer::timeout, [this] { turn(); });
    ticks_.start(1);
    since_.start();
  }
  double LongestMs() {
    turn();
    return longestMs_;
  }

 private:
  void turn() {
    longestMs_ = std::max(longestMs_, Ms(since_));
    since_.start();
  }
  QTimer ticks_;
  QElapsedTimer since_;
  double longestMs_ = 0;
};

// Runs what `start` set off: the queued command first (timed on its own),
// then the event loop until it is about to wait for input.
void RunToIdle(const std::function<void()>& start, TStepFigures& figures) {
  TStallWatch stalls;
  QElapsedTimer timer;
  timer.start();
  start();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  figures.commandMs = Ms(timer);
  QEventLoop loop;
  auto* dispatcher = QAbstractEventDispatcher::instance();
  const auto idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, [&] { loop.quit(); });
  loop.exec();
  QObject::disconnect(idle);
  figures.idleMs = Ms(timer);
  figures.stallMs = std::max(figures.stallMs, stalls.LongestMs());
}

QPoint CentreOf(TWordListBox* box, int row) {
#ifdef CONTAPAROLE_FORM_OWNS_LISTS
  return box->visualRect(box->model()->index(row, 0)).center();
#else
  return box->RowRect(row).center();
#endif
}

void RunStep(TBenchForm& form, const std::string& step, TStepFigures& figures) {
  if (step == "load") {
    for (const std::string& file : form.files) {
      form.toChoose.push_back(file);
      TStepFigures one;
      RunToIdle([&] { form.MenuItem2->trigger(); }, one);
      figures.commandMs += one.commandMs;
      figures.idleMs += one.idleMs;
      figures.stallMs = std::max(figures.stallMs, one.stallMs);
    }
  } else if (step == "thin") {
    RunToIdle([&] { form.B_Elimina_doppioni->click(); }, figures);
  } else if (step == "count") {
    if (form.B_Conta_ripetizioni->isEnabled()) RunToIdle([&] { form.B_Conta_ripetizioni->click(); }, figures);
  } else if (step == "click") {
    TWordList& left = form.Left();
    if (left.Count() > 0) {
      // Scrolled into sight first, as a user would; then clicked.
      left.SetItemIndex(left.Count() / 2);
      QCoreApplication::processEvents();
      const QPoint at = CentreOf(form.ListBox_Parole_Singole, left.Count() / 2);
      RunToIdle([&] { QTest::mouseClick(form.ListBox_Parole_Singole->viewport(), Qt::LeftButton, {}, at); }, figures);
    }
  } else if (step == "delete") {
    RunToIdle([&] { form.B_Cancella_elemento->click(); }, figures);
  } else if (step == "stop") {
    // "Apri" on an endless source, "Annulla" once its box has been up a
    // second; the command time is from the press to the end of the load.
    form.toChoose.push_back(form.stopOn);
    QElapsedTimer boxUp, pressed;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QProgressDialog*>(modal)) {
        if (!boxUp.isValid()) boxUp.start();
        const bool due = form.stopIn ? form.entered == static_cast<int>(*form.stopIn)
                                     : boxUp.elapsed() >= form.stopAfterMs;
        if (due && !pressed.isValid()) {
          pressed.start();
          box->findChild<QPushButton*>()->click();  // "Annulla", as a user presses it
        }
      } else if (auto* message = qobject_cast<QMessageBox*>(modal)) {
        if (pressed.isValid() && figures.commandMs == 0) figures.commandMs = Ms(pressed);
        message->accept();
      }
    });
    poll.start(1);
    TStepFigures whole;
    RunToIdle([&] { form.MenuItem2->trigger(); }, whole);
    figures.idleMs = whole.idleMs;
    figures.stallMs = whole.stallMs;
  } else if (step == "copy") {
    RunToIdle([&] { form.ListBox_Parole_Ripetute->ContextMenu()->CopiaElenco->trigger(); }, figures);
  } else if (step == "save") {
    // The save dialog "confirms" --save-to as soon as it is up.
    QFile::remove(form.saveTo);
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(form.saveTo);
        QMetaObject::invokeMethod(dialog, "accept");
      }
    });
    answer.start(1);
    RunToIdle([&] { form.ListBox_Parole_Ripetute->ContextMenu()->SalvaElenco->trigger(); }, figures);
  } else if (step == "right") {
    RunToIdle([&] {
      for (TWordListBox* box : {form.ListBox_Parole_Singole, form.ListBox_Parole_Ripetute, form.ListBox_Conta_Parole_Ripetute})
        box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->maximum());
    }, figures);
  } else if (step == "pagedown" || step == "end") {
    form.ListBox_Parole_Ripetute->setFocus();
    const Qt::Key key = step == "end" ? Qt::Key_End : Qt::Key_PageDown;
    RunToIdle([&] { QTest::keyClick(form.ListBox_Parole_Ripetute, key); }, figures);
  } else {
    RunToIdle([&] { form.MenuItem4->trigger(); }, figures);
  }
  TWordListBox* boxes[] = {form.ListBox_Parole_Singole, form.ListBox_Parole_Ripetute,
                           form.ListBox_Conta_Parole_Ripetute};
  for (int i = 0; i < 3; ++i) {
    QElapsedTimer timer;
    timer.start();
    boxes[i]->viewport()->repaint();
    figures.paintMs[i] = Ms(timer);
  }
}

long PeakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_maxrss + 512) / 1024;
}

long RssMegabytes() {
  long pages = 0, resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return (resident * 4096 + (1 << 19)) >> 20;
}

bool ParseSteps(const std::string& text, std::vector<std::string>& steps) {
  static const std::vector<std::string> known{"load", "thin",  "count", "click", "delete", "pagedown",
                                              "end",  "right", "copy",  "save",  "stop",   "clear"};
  steps.clear();
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    const std::string step = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (std::find(known.begin(), known.end(), step) == known.end()) return false;
    if (std::find(steps.begin(), steps.end(), step) != steps.end()) return false;
    steps.push_back(step);
    if (comma == std::string::npos) return true;
    from = comma + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  contaparole::TApplication application(argc, argv);  // takes Qt's own options (-platform)
  std::vector<std::string> steps{"load"};
  std::vector<std::string> files;
  bool json = false;
  bool withoutProgress = false;
  std::string stopOn = "/dev/zero";
  int stopAfterMs = 1000;
  std::optional<contaparole::TRoadPhase> stopIn;
  QString saveTo;
  const QStringList args = QCoreApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    const std::string arg = args[i].toStdString();
    if (arg == "--json") {
      json = true;
    } else if (arg == "--no-progress") {
      withoutProgress = true;
    } else if (arg == "--stop-on" && i + 1 < args.size()) {
      stopOn = QFile::encodeName(args[++i]).toStdString();
    } else if (arg == "--save-to" && i + 1 < args.size()) {
      saveTo = args[++i];
    } else if (arg == "--stop-after" && i + 1 < args.size()) {
      stopAfterMs = args[++i].toInt();
    } else if (arg == "--stop-in" && i + 1 < args.size()) {
      const QString name = args[++i];
      for (const auto phase : {contaparole::TRoadPhase::Scan, contaparole::TRoadPhase::Texts,
                               contaparole::TRoadPhase::Sort, contaparole::TRoadPhase::Lists})
        if (name == QLatin1String(contaparole::RoadPhaseName(phase))) stopIn = phase;
      if (!stopIn) files.clear(), i = static_cast<int>(args.size());
    } else if (arg == "--steps" && i + 1 < args.size()) {
      if (!ParseSteps(args[++i].toStdString(), steps)) files.clear(), i = static_cast<int>(args.size());
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      files.push_back(QFile::encodeName(args[i]).toStdString());
    }
  }
  if (files.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  // Never freed, as in contaparole-bench: tearing down millions of items is
  // not a step.
  static TBenchForm* const form = new TBenchForm;
  form->files = files;
  form->withoutProgress = withoutProgress;
  form->stopOn = stopOn;
  form->stopAfterMs = stopAfterMs;
  form->stopIn = stopIn;
#ifndef CONTAPAROLE_FORM_OWNS_LISTS
  contaparole::TLoadSettings settings;
  settings.atPhase = [](contaparole::TRoadPhase phase) { form->entered = static_cast<int>(phase); };
  form->SetLoadSettings(settings);
#endif
  // A file of our own unless one was named, gone at the end.
  QTemporaryDir saveDir;
  form->saveTo = !saveTo.isEmpty() ? saveTo : saveDir.filePath(QStringLiteral("elenco.txt"));
  form->show();
  if (!QTest::qWaitForWindowExposed(form)) {
    std::fputs("contaparole-window-bench: the window never showed\n", stderr);
    return 1;
  }
  QCoreApplication::processEvents();
  const long startRss = RssMegabytes();

  std::vector<TStepFigures> figures;
  for (const std::string& step : steps) {
    figures.push_back({step});
    RunStep(*form, step, figures.back());
    figures.back().rssMb = RssMegabytes();
    if (!json) {
      const TStepFigures& f = figures.back();
      std::printf("%s command %.3f ms idle %.3f ms stall %.3f ms paint %.3f %.3f %.3f ms rss %ld MB\n",
                  step.c_str(), f.commandMs, f.idleMs, f.stallMs, f.paintMs[0], f.paintMs[1], f.paintMs[2],
                  f.rssMb);
      std::fflush(stdout);
    }
  }
  if (json) {
    std::printf("{\"steps\": [");
    for (std::size_t i = 0; i < figures.size(); ++i) {
      const TStepFigures& f = figures[i];
      std::printf("%s{\"step\": \"%s\", \"command_ms\": %.3f, \"idle_ms\": %.3f, \"stall_ms\": %.3f, "
                  "\"paint_ms\": {\"left\": %.3f, \"middle\": %.3f, \"right\": %.3f}, \"rss_mb\": %ld}",
                  i ? ", " : "", f.step.c_str(), f.commandMs, f.idleMs, f.stallMs, f.paintMs[0], f.paintMs[1],
                  f.paintMs[2], f.rssMb);
    }
    std::printf("], \"start_rss_mb\": %ld, \"peak_rss_mb\": %ld}\n", startRss, PeakRssMegabytes());
  } else {
    std::printf("start RSS %ld MB\npeak RSS %ld MB\n", startRss, PeakRssMegabytes());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
