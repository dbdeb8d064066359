// A load held in each of its phases in turn: meanwhile the window repaints
// and answers accessibility queries from its event loop, and "Annulla" or a
// close ends the load with nothing kept, in the last phase too.
#include <QAccessible>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>

#include "gui_test_main.h"
#include "modal.h"
#include "paint_counter.h"
#include "road_phases.h"
#include "word_load.h"

using contaparole::TRoadPhase;

namespace {

// Holds the load's thread at the start of one phase until let go.
class TPhaseGate {
 public:
  explicit TPhaseGate(TRoadPhase held) : held_(held) {}
  // Called on the load's thread. Phases other than the held one pass without touching the lock,
  // which is fine as held_ never changes.
  void Enter(TRoadPhase phase) {
    if (phase != held_) return;
    std::unique_lock lock(mutex_);
    reached_ = true;
    // Bounded, so that a failed test cannot hang the load.
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return released_; });
  }
  bool Reached() {
    const std::lock_guard lock(mutex_);
    return reached_;
  }
  void Release() {
    {
      // Set under the mutex, or the change could fall between the waiter's test and its sleep and
      // the notification be lost.
      const std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  const TRoadPhase held_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false, released_ = false;
};

class TFormWithPhases : public TTestForm {
 public:
  using TForm1::SetLoadSettings;
};

}  // namespace

// Lets the phase be stored in a QVariant, as the test's data column needs.
Q_DECLARE_METATYPE(TRoadPhase)

class LoadPhasesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }
  void init() {
    form_ = std::make_unique<TFormWithPhases>();
    QVERIFY(ShowActive(form_.get()));
  }
  void cleanup() { form_.reset(); }

  void eachPhaseAnswersAndStops_data() {
    QTest::addColumn<TRoadPhase>("phase");
    QTest::addColumn<bool>("byClose");  // else by "Annulla"
    // Four phases, each stopped in two ways, make eight rows.
    for (const auto& [name, phase] : {std::pair{"scan", TRoadPhase::Scan}, std::pair{"texts", TRoadPhase::Texts},
                                      std::pair{"sort", TRoadPhase::Sort}, std::pair{"lists", TRoadPhase::Lists}}) {
      QTest::addRow("%s, Annulla", name) << phase << false;
      QTest::addRow("%s, a close", name) << phase << true;
    }
  }
  void eachPhaseAnswersAndStops() {
    QFETCH(TRoadPhase, phase);
    QFETCH(bool, byClose);
    const QString file = write("parole.txt", "casa\nmare\ncasa\nsole\n");
    // Shared with the callback, so the gate outlives this function if a check fails while the
    // load's thread is still waiting in it.
    auto gate = std::make_shared<TPhaseGate>(phase);
    contaparole::TLoadSettings settings;
    settings.atPhase = [gate](TRoadPhase entered) { gate->Enter(entered); };
    form_->SetLoadSettings(settings);

    bool held = false, messageSeen = false;
    WhenModalShows([&](QWidget* dialog) {
      ChooseInDialog(dialog, file);
      WhenModalShows<QProgressDialog>([&](QWidget* box) {
        // Until the thread stands at the gate, the checks below would say nothing about this
        // phase.
        QTRY_VERIFY(gate->Reached());
        held = true;
        // Held in the phase: the window repaints...
        TPaintCounter counter;
        form_->centralWidget()->installEventFilter(&counter);
        form_->centralWidget()->update();
        QTRY_VERIFY(counter.paints > 0);
        form_->centralWidget()->removeEventFilter(&counter);
        // ...and its event loop answers a reader's question about the list.
        QString answer;
        // Posted instead of called directly: a direct call would be answered even with a stalled
        // event loop.
        QTimer::singleShot(0, [&] {
          answer = QAccessible::queryAccessibleInterface(form_->ListBox_Parole_Singole)->text(QAccessible::Name);
        });
        QTRY_COMPARE(answer, form_->ListBox_Parole_Singole->accessibleName());
        if (byClose) {
          form_->close();
        } else {
          // Registered before the click, which brings the message up.
          WhenModalShows<QMessageBox>([&](QWidget* message) {
            QCOMPARE(qobject_cast<QMessageBox*>(message)->text(),
                     QStringLiteral("Operazione di apertura annullata"));
            messageSeen = true;
            QTest::keyClick(message, Qt::Key_Return);
          }, box);
          QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);  // "Annulla"
        }
        // Let go after the stop was asked for, so that the load meets the request on leaving the
        // gate. The other way round, the last phase might finish first and keep its words.
        gate->Release();
      }, dialog);
    });
    form_->MenuItem2->trigger();
    if (byClose) {
      // The wait on held keeps a window that closed too early from passing.
      QTRY_VERIFY_WITH_TIMEOUT(held && !form_->isVisible(), 20000);
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(messageSeen && !QApplication::activeModalWidget(), 20000);
    }
    QVERIFY(held);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The file has four words, so any part of the load that was kept would show in these counts.
    QCOMPARE(form_->ListBox_Parole_Singole->List().Count(), 0);
    QCOMPARE(form_->ListBox_Parole_Ripetute->List().Count(), 0);
    QCOMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali: 0"));
  }

 private:
  QString write(const std::string& name, const std::string& bytes) {
    const QString path = dir_.filePath(QString::fromStdString(name));
    // Binary mode writes the bytes as given. The stream is a temporary, closed at the end of the
    // statement, so the file is complete before its path is returned.
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << bytes;
    return path;
  }

  QTemporaryDir dir_;
  std::unique_ptr<TFormWithPhases> form_;
};

CONTAPAROLE_GUI_TEST_MAIN(LoadPhasesTest)
#include "tst_load_phases.moc"
