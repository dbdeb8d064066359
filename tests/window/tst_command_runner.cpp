// One command at a time: requests of one turn run in order, a request made
// while a command runs (inside its event loops: a progress box, a message
// box, the error box) is refused, and an error is shown without letting
// anything else start.
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <stdexcept>

#include "command_runner.h"
#include "gui_test_main.h"
#include "modal.h"

using contaparole::TCommandRunner;

class CommandRunnerTest : public QObject {
  Q_OBJECT

 private slots:
  void requestsOfOneTurnRunAfterEachOtherInOrder() {
    TCommandRunner runner;
    QSignalSpy idle(&runner, &TCommandRunner::Idle);
    QStringList ran;
    bool overlapped = false;
    bool inside = false;
    const auto command = [&](const QString& name) {
      return [&, name] {
        overlapped = overlapped || inside;
        inside = true;
        spinEventLoop();  // a command may run the event loop, as the progress box does
        ran << name;
        inside = false;
      };
    };
    QVERIFY(runner.Request(command("a")));
    QVERIFY(runner.Request(command("b")));
    QVERIFY(ran.isEmpty());  // not from inside the event that asked
    QTRY_COMPARE(idle.count(), 1);
    QCOMPARE(ran, (QStringList{"a", "b"}));
    QVERIFY(!overlapped);
  }

  void aRequestWhileACommandRunsIsRefused() {
    TCommandRunner runner;
    QStringList ran;
    bool refused = false;
    runner.Request([&] {
      // What an accessibility action or a queued click would do meanwhile.
      QTimer::singleShot(0, [&] { refused = !runner.Request([&] { ran << "nested"; }); });
      spinEventLoop();
      ran << "outer";
    });
    QTRY_COMPARE(ran, QStringList{"outer"});
    QVERIFY(refused);
    QTest::qWait(50);
    QCOMPARE(ran, QStringList{"outer"});  // refused means never: it does not come later
    QVERIFY(!runner.Running());
    QVERIFY(runner.Request([&] { ran << "after"; }));
    QTRY_COMPARE(ran, (QStringList{"outer", "after"}));
  }

  void anErrorGoesToTheErrorBoxAndNothingStartsWhileItIsUp() {
    TCommandRunner runner;
    QSignalSpy idle(&runner, &TCommandRunner::Idle);
    QString shown;
    bool refused = false;
    WhenModalShows<QMessageBox>([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      shown = box->text();
      refused = !runner.Request([] {});
      box->button(QMessageBox::Ok)->click();
    });
    QStringList ran;
    runner.Request([] { throw std::runtime_error("Disk full"); });
    runner.Request([&] { ran << "next"; });
    QTRY_COMPARE(idle.count(), 1);
    QVERIFY(shown.startsWith(QStringLiteral("Disk full.\n\n")));
    QVERIFY(refused);
    QCOMPARE(ran, QStringList{"next"});  // asked before the failure: it still runs
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

 private:
  static void spinEventLoop() {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
};

CONTAPAROLE_GUI_TEST_MAIN(CommandRunnerTest)
#include "tst_command_runner.moc"
