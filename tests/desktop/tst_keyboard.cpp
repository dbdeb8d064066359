// The whole road with the keyboard alone: menu, file dialog, Tab order,
// buttons pressed with Space, and the selection moved with the arrows.
// Every key goes to the window that has the keyboard focus, as the X server
// would send it; the test only reads what the window shows.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "form1.h"
#include "gui_test_main.h"
#include "modal.h"
#include "word_list_box.h"

using contaparole::TForm1;

// Runs a helper that checks as it goes, and ends the test once a check has
// failed: a key pressed in the wrong place could open a box that nobody answers.
#define STEP(call)                          \
  do {                                      \
    call;                                   \
    if (QTest::currentTestFailed()) return; \
  } while (false)

namespace {

// One key, pressed and released where the keyboard focus is.
void Press(Qt::Key key) {
  QWindow* target = QGuiApplication::focusWindow();
  QVERIFY2(target, "no window has the keyboard focus");
  QTest::keyClick(target, key);
}

void Type(const QString& text) {
  for (const char c : text.toLatin1()) {
    QWindow* target = QGuiApplication::focusWindow();
    QVERIFY2(target, "no window has the keyboard focus");
    QTest::keyClick(target, c);
  }
}

QString FocusName() {
  const QWidget* focus = QApplication::focusWidget();
  return focus ? focus->objectName() : QStringLiteral("(no focus)");
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    form_ = std::make_unique<TTestForm>();
    QVERIFY(ShowActive(form_.get()));
  }
  void cleanup() { form_.reset(); }

  void wholeRoadWithoutMouse_data() {
    // The keys that lead from the window to "File" > "Apri" highlighted.
    QTest::addColumn<QList<int>>("toApri");
    QTest::newRow("F10 opens File") << QList<int>{Qt::Key_F10, Qt::Key_Down};
    QTest::newRow("Alt enters the menu bar") << QList<int>{Qt::Key_Alt, Qt::Key_Down};
  }
  void wholeRoadWithoutMouse() {
    QFETCH(QList<int>, toApri);
    const QString path = dir_.filePath(QStringLiteral("parole.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("mare\ncasa\nsole\ncasa\n");
    file.close();

    QCOMPARE(FocusName(), QStringLiteral("List_Parole_Singole"));
    STEP(openThroughMenu(toApri, path));
    const QStringList loaded{"casa", "casa", "mare", "sole"};
    QTRY_COMPARE(ItemsOf(form_->ListBox_Parole_Singole), loaded);
    QCOMPARE(ItemsOf(form_->ListBox_Parole_Ripetute), loaded);
    QCOMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali:4"));
    // A window manager gives the keyboard back to the window the dialog
    // belonged to; Xvfb has none.  The focus is then where it was.
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QCOMPARE(FocusName(), QStringLiteral("List_Parole_Singole"));

    // The disabled "Conta ripetizioni" is skipped: the round closes early.
    STEP(walkTabs({form_->B_Cancella_elemento, form_->B_Elimina_doppioni,
                   form_->ListBox_Parole_Ripetute, form_->ListBox_Conta_Parole_Ripetute,
                   form_->ListBox_Parole_Singole, form_->B_Cancella_elemento,
                   form_->B_Elimina_doppioni}));
    STEP(Press(Qt::Key_Space));
    QTRY_COMPARE(ItemsOf(form_->ListBox_Parole_Singole), (QStringList{"casa", "mare", "sole"}));
    QCOMPARE(form_->Lab_Parole_residue->text(), QStringLiteral("Numero parole residue: 3"));
    QCOMPARE(form_->Lab_Parole_Cancellate->text(), QStringLiteral("Numero parole cancellate: 1"));
    QVERIFY(form_->B_Conta_ripetizioni->isEnabled());

    // Enabled, it closes the round.
    STEP(walkTabs({form_->ListBox_Parole_Ripetute, form_->ListBox_Conta_Parole_Ripetute,
                   form_->B_Conta_ripetizioni}));
    STEP(Press(Qt::Key_Space));
    QTRY_COMPARE(ItemsOf(form_->ListBox_Conta_Parole_Ripetute),
                 (QStringList{"[ 001 ] mare", "[ 001 ] sole", "[ 002 ] casa"}));
    STEP(walkTabs({form_->ListBox_Parole_Singole}));

    // The arrows move the selection inside a list, and its readout follows.
    // Counting left the last word selected.
    STEP(Press(Qt::Key_Up));
    QCOMPARE(form_->Label2->text(), QStringLiteral("Elemento n. : 2"));
    STEP(Press(Qt::Key_Home));
    QCOMPARE(form_->Label2->text(), QStringLiteral("Elemento n. : 1"));
    STEP(walkTabs({form_->B_Cancella_elemento, form_->B_Elimina_doppioni,
                   form_->ListBox_Parole_Ripetute}));
    STEP(Press(Qt::Key_Home));
    QCOMPARE(form_->Label3->text(), QStringLiteral("Elemento selezionato n. : 1"));
    STEP(walkTabs({form_->ListBox_Conta_Parole_Ripetute}));
    STEP(Press(Qt::Key_Down));
    QCOMPARE(form_->Label5->text(), QStringLiteral("Elemento selezionato n. : 1"));
    STEP(Press(Qt::Key_Down));
    QCOMPARE(form_->Label5->text(), QStringLiteral("Elemento selezionato n. : 2"));
  }

  // Qt can end a command counting no window active while the X input focus
  // is on the window (a box closed just before a long load); once the
  // command is over the window follows the input focus, and its focused
  // list has the focus again.  Where the input focus went to another
  // window, the window stays as it is.
  void aCommandEndsWithTheWindowFollowingTheInputFocus_data() {
    QTest::addColumn<bool>("focusElsewhere");
    QTest::newRow("input focus on the window") << false;
    QTest::newRow("input focus on another window") << true;
  }
  void aCommandEndsWithTheWindowFollowingTheInputFocus() {
    QFETCH(bool, focusElsewhere);
    QWidget other;
    if (focusElsewhere) QVERIFY(ShowActive(&other));
    QApplication::setActiveWindow(nullptr);
    QVERIFY(!form_->isActiveWindow());
    form_->MenuItem4->trigger();  // "Cancella ListBox": a command without a box
    QTRY_COMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali: 0"));
    QCoreApplication::processEvents();
    QCOMPARE(form_->isActiveWindow(), !focusElsewhere);
    if (!focusElsewhere) QCOMPARE(FocusName(), QStringLiteral("List_Parole_Singole"));
  }

 private:
  // Opens "File" > "Apri" with the given keys and Enter; the dialog takes the
  // typed path and Enter.
  void openThroughMenu(const QList<int>& toApri, const QString& path) {
    for (const int key : toApri) STEP(Press(Qt::Key(key)));
    QTRY_VERIFY(form_->MenuItem1->isVisible());
    QCOMPARE(form_->MenuItem1->activeAction(), form_->MenuItem2);
    // The dialog runs its own loop: it is answered from inside it.
    bool answered = false;
    WhenModalShows([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog);
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Open existing file"));
      QCOMPARE(QApplication::focusWidget(),
               dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")));
      STEP(Type(path));
      STEP(Press(Qt::Key_Return));
      QVERIFY(!dialog->isVisible());
      answered = true;
    });
    STEP(Press(Qt::Key_Return));
    QTRY_VERIFY(answered);
  }

  // Tab, once for each widget that should get the focus next.
  void walkTabs(std::initializer_list<QWidget*> order) {
    for (QWidget* next : order) {
      STEP(Press(Qt::Key_Tab));
      QCOMPARE(FocusName(), next->objectName());
    }
  }

  QTemporaryDir dir_;
  std::unique_ptr<TTestForm> form_;
};

CONTAPAROLE_GUI_TEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
