// The program's start-up as seen from outside: its command line, read
// before any window system is touched, and the window system it picks.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cerrno>
#include <cstring>

#include "platform_choice.h"

namespace {

// No display of any kind: --help and --version must not need one.
QProcessEnvironment WithoutDisplay() {
  // This is a copy, so the removals below reach only the child process and leave the test's own
  // variables as they were.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // QT_QPA_PLATFORM goes too: a value such as offscreen, inherited from the shell, would let a
  // program that opens a window system early pass unnoticed.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
    environment.remove(QString::fromLatin1(name));
  return environment;
}

// Runs the program to its end with no display of any kind.
void RunWithoutDisplay(QProcess& program, const QStringList& arguments) {
  // The environment has to be set before start(), which hands it to the new process.
  program.setProcessEnvironment(WithoutDisplay());
  program.start(QStringLiteral(CONTAPAROLE_PROGRAM), arguments);
  // Waits up to 20 seconds; false also covers a program that could not be started. A failed check
  // is recorded as the test's failure but by default returns only from this helper, so the
  // caller's checks still follow.
  QVERIFY(program.waitForFinished(20000));
  // The exit codes the callers compare mean something only if the program did not crash.
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
}

}  // namespace

// QtTest finds the private slots through the meta-object and runs a test once for each row of the
// function with the same name plus _data.
class StartUpTest : public QObject {
  Q_OBJECT

 private slots:
  void helpAndVersionPrintAndEndWithoutAWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("printed");
    QTest::newRow("--help") << QStringList{"--help"} << QStringLiteral("[FILE...]");
    QTest::newRow("-h") << QStringList{"-h"} << QStringLiteral("[FILE...]");
    QTest::newRow("--help with a file") << QStringList{"parole.txt", "--help"} << QStringLiteral("[FILE...]");
    // The literals are joined by the preprocessor's output, so CONTAPAROLE_VERSION must itself be
    // a string literal. The newline pins the end of the version.
    QTest::newRow("--version") << QStringList{"--version"} << QStringLiteral("contaparole " CONTAPAROLE_VERSION "\n");
    // Qt's own options stay Qt's: neither unknown nor taken for files.
    const QString version = QStringLiteral("contaparole " CONTAPAROLE_VERSION "\n");
    QTest::newRow("after Qt's options") << QStringList{"-style", "Windows", "-platform", "offscreen", "--version"}
                                        << version;
    QTest::newRow("after Qt's flags")
        << QStringList{"-testability", "-reverse", "-widgetcount", "-nograb", "--version"} << version;
    // Values come both as the next argument and joined with an equals sign, after one dash or two.
    QTest::newRow("after Qt's options with a value")
        << QStringList{"-qwindowgeometry", "300x200+10+10", "--qwindowtitle", "Parole", "-visual", "0x21",
                       "-style=Fusion", "-qmljsdebugger=port:3768", "--version"}
        << version;
  }
  void helpAndVersionPrintAndEndWithoutAWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, printed);
    QProcess program;
    RunWithoutDisplay(program, arguments);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    // Compared before the exit code, so that a failure shows what the program complained of. Even
    // a stray warning fails the row.
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), QString());
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(out.contains(printed), qPrintable(out));
    // The help must not offer --help-all, which the test of unknown options expects to be refused.
    QVERIFY2(!out.contains(QStringLiteral("help-all")), qPrintable(out));
  }

  // As the core utilities do: what could not be printed is no success.
  void aFailedWriteOfHelpOrVersionIsToldAndEndsWithOne_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << QStringLiteral("--help");
    QTest::newRow("--version") << QStringLiteral("--version");
  }
  void aFailedWriteOfHelpOrVersionIsToldAndEndsWithOne() {
    QFETCH(QString, option);
    QProcess program;
    // On Linux each write to /dev/full fails with ENOSPC. Buffered output may meet that error only
    // when flushed, so the program has to look at the flush as well.
    program.setStandardOutputFile(QStringLiteral("/dev/full"));
    RunWithoutDisplay(program, {option});
    QCOMPARE(program.exitCode(), 1);
    // The reason is asked of strerror because its wording varies with the C library and the
    // locale.
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             QStringLiteral("contaparole: write error: %1\n").arg(QString::fromLocal8Bit(std::strerror(ENOSPC))));
  }

  void anUnknownOptionPrintsTheUsageOnStderrAndEndsWithTwo_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("long") << QStringList{"--nessuna"};
    QTest::newRow("short") << QStringList{"-x"};
    QTest::newRow("after a file") << QStringList{"parole.txt", "--nessuna"};
    // Qt's options could only be listed by the window's application.
    QTest::newRow("--help-all") << QStringList{"--help-all"};
  }
  void anUnknownOptionPrintsTheUsageOnStderrAndEndsWithTwo() {
    QFETCH(QStringList, arguments);
    QProcess program;
    RunWithoutDisplay(program, arguments);
    QCOMPARE(program.exitCode(), 2);
    // Standard output stays empty, so a pipe reading it never takes the usage for a result.
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("Unknown option")) && err.contains(QStringLiteral("Usage:")),
             qPrintable(err));
  }

  // Under Wayland the window could not open at its place; through XWayland
  // it can.  A platform the user named wins.
  void x11IsPreferredInAWaylandSession_data() {
    // In these columns an empty value stands for a variable that is not set.
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("named");  // QT_QPA_PLATFORM before
    QTest::addColumn<QByteArray>("chosen");  // and after
    QTest::newRow("Wayland with XWayland") << QByteArray("wayland-0") << QByteArray(":0") << QByteArray()
                                           << QByteArray("xcb");
    QTest::newRow("Wayland, platform named") << QByteArray("wayland-0") << QByteArray(":0")
                                             << QByteArray("wayland") << QByteArray("wayland");
    QTest::newRow("Wayland without XWayland") << QByteArray("wayland-0") << QByteArray() << QByteArray()
                                              << QByteArray();
    QTest::newRow("X11 session") << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray();
  }
  void x11IsPreferredInAWaylandSession() {
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, chosen);
    // Unsets for an empty value, since a variable set to nothing still counts as present for some
    // checks.
    const auto set = [](const char* name, const QByteArray& value) {
      if (value.isEmpty()) qunsetenv(name);
      else qputenv(name, value);
    };
    set("WAYLAND_DISPLAY", wayland);
    set("DISPLAY", display);
    set("QT_QPA_PLATFORM", named);
    // Called in this very process, so its change to the environment outlives the row; each row
    // therefore sets all three variables first.
    contaparole::PreferX11InWaylandSession();
    // qgetenv gives an empty array for an unset variable, so the rows with an empty chosen expect
    // no platform to be named.
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), chosen);
  }
};

// Makes a QCoreApplication, so the test itself runs without a display too.
QTEST_GUILESS_MAIN(StartUpTest)
#include "tst_start_up.moc"
