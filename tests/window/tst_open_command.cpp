// "File" > "Apri" through the real dialog, the message box, and the error box
// of a failed load.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "application.h"
#include "form1.h"
#include "gui_test_main.h"
#include "modal.h"
#include "open_dialog.h"
#include "word_list_box.h"

using contaparole::TForm1;

namespace {

// Types the path into the dialog's name box and confirms it with Enter.
void ChooseInDialog(QWidget* modal, const QString& path) {
  // A failed QVERIFY returns from this helper only: the failure is recorded, but the calling
  // handler runs on.
  auto* dialog = qobject_cast<QFileDialog*>(modal);
  QVERIFY(dialog);
  // The object name belongs to Qt's own file dialog; a native dialog would have no such child.
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(name);
  // The dialog can open with the last chosen path already in the field, and typed keys would mix
  // with it.
  name->clear();
  QTest::keyClicks(name, path);
  QTest::keyClick(name, Qt::Key_Return);
  // Enter must have closed the dialog by now; if it is still visible, the name was not accepted.
  QVERIFY(!dialog->isVisible());
}

QStringList ButtonTexts(const QMessageBox* box) {
  QStringList texts;
  for (const QAbstractButton* button : box->buttons()) texts << button->text();
  // Sorted so that a comparison does not depend on the order in which the box keeps its buttons.
  texts.sort();
  return texts;
}

}  // namespace

// Each test, and each data row, gets its own window, but dir_ lasts as long as the test object, so
// files written by one test are still there for the next. Two tests need "manca.txt" to be absent:
// no test may create it. Handlers for modal windows are set up before the command that opens them,
// and a handler for a second window is nested in that of the first.
class OpenCommandTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    form_ = std::make_unique<TTestForm>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() { form_.reset(); }

  void loadsTheTypedFileIntoBothLists() {
    const QString path = writeFile("parole.txt", "mare\nCasa\ncasa\n");
    WhenModalShows([&](QWidget* modal) {
      QCOMPARE(modal->windowTitle(), QStringLiteral("Open existing file"));
      ChooseInDialog(modal, path);
    });
    form_->MenuItem2->trigger();
    QTRY_COMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali:3"));
    // The capital in "Casa" is dropped, not lowered, which leaves "asa", sorted ahead of "casa".
    // The word still counts, hence three.
    for (auto* box : {form_->ListBox_Parole_Singole, form_->ListBox_Parole_Ripetute})
      QCOMPARE(ItemsOf(box), (QStringList{"asa", "casa", "mare"}));
    // The label must have grown or shrunk to fit its new text.
    QCOMPARE(form_->Lab_N_Parole_Caricate->size(), form_->Lab_N_Parole_Caricate->sizeHint());
  }

  void cancelShowsTheMessageBox_data() {
    QTest::addColumn<int>("closeKey");  // 0: the close box
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("close box") << 0;
  }
  void cancelShowsTheMessageBox() {
    QFETCH(int, closeKey);
    bool boxSeen = false;
    WhenModalShows([&](QWidget* dialog) {
      QTest::keyClick(dialog, Qt::Key_Escape);
      // The message box follows the dialog, so its handler is set up from within the dialog's,
      // once Esc has been sent.
      WhenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        boxSeen = true;
        QCOMPARE(box->text(), QStringLiteral("Operazione di apertura annullata"));
        // The first check ties the title to ApplicationTitle(), the next pins the actual value, so
        // two equally wrong titles cannot pass.
        QCOMPARE(box->windowTitle(), contaparole::ApplicationTitle());
        QCOMPARE(box->windowTitle(), QStringLiteral("tst_open_command"));
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(ButtonTexts(box), QStringList{"OK"});
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("OK"));
        // The command's busy cursor gives way to the arrow while the box is up.
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
        // Keys go where the user's keys go: to the focused button.
        QCOMPARE(box->focusWidget(), static_cast<QWidget*>(box->defaultButton()));
        // Whichever way the box is closed, the checks after the trigger are the same: nothing
        // loaded and no cursor left over.
        if (closeKey)
          QTest::keyClick(box->focusWidget(), Qt::Key(closeKey));
        else
          box->close();
      }, dialog);
    });
    form_->MenuItem2->trigger();
    QTRY_VERIFY(boxSeen);
    // boxSeen is set while the box is still open, so its closing needs a wait of its own.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(form_->List_Parole_Ripetute.Count(), 0);
    QCOMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali: 0"));
    // Null means the stack of override cursors is empty: both the busy cursor and the arrow have
    // been taken off.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  void missingFileShowsTheErrorBoxAndOkKeepsTheWords() {
    // Gives the failed load something to lose: two words that must still be there afterwards.
    loadThroughDialog(writeFile("parole.txt", "sole\nluna\n"));
    QTRY_COMPARE(form_->List_Parole_Ripetute.Count(), 2);

    bool boxSeen = false;
    WhenModalShows([&](QWidget* dialog) {
      ChooseInDialog(dialog, dir_.filePath(QStringLiteral("manca.txt")));
      WhenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        boxSeen = true;
        QCOMPARE(box->text(), QStringLiteral("File not found.\n\n"
                                             "Press OK to ignore and risk data corruption.\n"
                                             "Press Abort to kill the program."));
        QCOMPARE(box->windowTitle(), contaparole::ApplicationTitle());
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(ButtonTexts(box), (QStringList{"Abort", "OK"}));
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("OK"));
        // Sent to the box itself, Enter presses the default button, just checked to be OK. Abort
        // would end this test program.
        QTest::keyClick(box, Qt::Key_Return);
      }, dialog);
    });
    form_->MenuItem2->trigger();
    QTRY_VERIFY(boxSeen);
    QTRY_VERIFY(!QApplication::activeModalWidget());

    QCOMPARE(form_->List_Parole_Singole.Count(), 2);
    QCOMPARE(form_->List_Parole_Ripetute.Count(), 2);
    QCOMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali:2"));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // The window goes on working.
    form_->MenuItem4->trigger();
    QTRY_COMPARE(form_->List_Parole_Ripetute.Count(), 0);
  }

  void abortEndsTheProgramWithCodeZero() {
    // Abort ends the whole process, so it is pressed in a separate program, which must stand in
    // the same folder as this one.
    QProcess helper;
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/abort_helper"),
                 {dir_.filePath(QStringLiteral("manca.txt"))});
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    // Exit code 0 alone proves little, since a helper that never met the error box could return it
    // too. Its output shows that Abort was really clicked.
    QVERIFY2(helper.readAllStandardOutput().contains("Abort clicked"),
             "the helper never reached the error box");
  }

  void dialogListsEveryFileAndRemembersTheLastChoice() {
    // Empty files will do: Execute() only picks a name and loads nothing.
    const QString chosen = writeFile("parole.txt", "");
    writeFile("senzapunto", "");
    contaparole::TOpenDialog* dialog = form_->OpenDialog1;
    // Kept for the last check: neither choosing a file nor cancelling may change the process's
    // working directory.
    const QString workingDir = QDir::currentPath();

    WhenModalShows([&](QWidget* modal) {
      auto* fileDialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(fileDialog);
      auto* filter = fileDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      QVERIFY(filter);
      QCOMPARE(filter->currentText(), QStringLiteral("All files (*.*)"));
      ChooseInDialog(modal, chosen);
    });
    // Execute() returns once the dialog has closed, so the handler has to be in place before the
    // call. It gives true for a choice and false for a cancel.
    QVERIFY(dialog->Execute());
    QCOMPARE(dialog->FileName(), chosen);

    // The second time: in the chosen file's folder, with its full path, and
    // the name without a dot listed.  Cancel keeps FileName.
    for (int i = 0; i < 2; ++i) {
      // The first pass follows a choice and the second a cancel, which must leave the same folder
      // and name behind.
      WhenModalShows([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(fileDialog);
        // Compared as QDir, so that differences in spelling such as a trailing slash do not count.
        QCOMPARE(QDir(fileDialog->directory()), QDir(dir_.path()));
        QCOMPARE(fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), chosen);
        auto* files = fileDialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        QVERIFY(files);
        // The dialog's model reads the folder in the background, so the entry may appear late. The
        // search starts from rootIndex() again on each try. A literal reading of "*.*" would hide
        // this name.
        QTRY_VERIFY(!files->model()
                         ->match(files->model()->index(0, 0, files->rootIndex()), Qt::DisplayRole,
                                 QStringLiteral("senzapunto"), 1, Qt::MatchExactly)
                         .isEmpty());
        QTest::keyClick(modal, Qt::Key_Escape);
      });
      QVERIFY(!dialog->Execute());
      QCOMPARE(dialog->FileName(), chosen);
    }
    QCOMPARE(QDir::currentPath(), workingDir);
  }

 private:
  QString writeFile(const char* name, const QByteArray& contents) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    // Closed when the function returns, so the contents are on disk before any dialog opens the
    // file. An existing file of that name is overwritten.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(contents);
    return path;
  }
  void loadThroughDialog(const QString& path) {
    // The path is captured by copy, so the handler does not depend on the caller's string, which
    // may be a temporary.
    WhenModalShows([path](QWidget* modal) { ChooseInDialog(modal, path); });
    form_->MenuItem2->trigger();
  }

  QTemporaryDir dir_;
  std::unique_ptr<TTestForm> form_;
};

CONTAPAROLE_GUI_TEST_MAIN(OpenCommandTest)
#include "tst_open_command.moc"
