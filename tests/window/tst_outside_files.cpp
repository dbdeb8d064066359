// Files named from outside the window: the list the command line hands over,
// and a drag dropped on the window.  Each loads as "Apri" with that file.
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QSysInfo>
#include <QTest>
#include <QUrl>

#include "gui_test_main.h"
#include "modal.h"
#include "open_dialog.h"


// Hands file names to a real form in two ways, through OpenFiles() and through hand-built drag
// events, then compares its list boxes, its loaded-words label and the name OpenDialog1 holds with
// the expected load. Requests finish after the call that made them, so results are awaited with
// QTRY_ checks, and box handlers are armed before the request that brings the box up. Each test
// function and data row gets a new form but shares one temporary folder, so counts start from zero
// while files stay on disk.
class OutsideFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    form_ = std::make_unique<TTestForm>();
    QVERIFY(ShowActive(form_.get()));
  }
  void cleanup() { form_.reset(); }

  // One request each, made in one turn: they run in order, and "Apri" then
  // starts where the last one left off, as after choosing it in the dialog.
  void filesLoadInOrderAndTheDialogStartsAtTheLast() {
    const QString first = writeFile("prima.txt", "casa\nmare\ncasa\n");
    const QString last = writeFile("seconda.txt", "sole\nmare\n");
    // The first name below is relative and resolves against the current directory, so this has to
    // come before OpenFiles(); the second name is absolute.
    QDir::setCurrent(dir_.path());
    form_->OpenFiles({QStringLiteral("prima.txt"), last});
    // The loads add up: 3 words from the first file and 2 from the second make 5. Reaching 5 also
    // shows that both requests have ended.
    QTRY_COMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali:5"));
    // Both list boxes hold the words sorted with duplicates kept, so "mare", present in both
    // files, appears twice.
    for (auto* box : {form_->ListBox_Parole_Singole, form_->ListBox_Parole_Ripetute})
      QCOMPARE(ItemsOf(box), (QStringList{"casa", "casa", "mare", "mare", "sole"}));
    QCOMPARE(form_->OpenDialog1->FileName(), last);

    bool dialogSeen = false;
    WhenModalShows<QFileDialog>([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      dialogSeen = true;
      QCOMPARE(QDir(dialog->directory()), QDir(dir_.path()));
      QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), last);
      QTest::keyClick(dialog, Qt::Key_Escape);
      // Cancelling the dialog brings up a message box. It has to be answered too, or the wait
      // below for no modal widget would run out.
      WhenModalShows<QMessageBox>([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }, dialog);
    });
    form_->MenuItem2->trigger();
    QTRY_VERIFY(dialogSeen);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // Cancelling must not change the remembered name.
    QCOMPARE(form_->OpenDialog1->FileName(), last);
  }

  // A missing file fails as a typed name of one does in the dialog; the
  // files after it still load.
  void aMissingFileShowsTheErrorBoxAndTheNextStillLoads() {
    const QString missing = dir_.filePath(QStringLiteral("manca.txt"));
    const QString present = writeFile("parole.txt", "luna\n");
    QString errorText;
    WhenModalShows<QMessageBox>([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      errorText = box->text();
      QCOMPARE(box->icon(), QMessageBox::Critical);
      QTest::keyClick(box, Qt::Key_Return);
    });
    form_->OpenFiles({missing, present});
    // Only the one word of the present file counts. Since requests run in order, reaching 1 means
    // the error box has already been answered and errorText is filled.
    QTRY_COMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali:1"));
    QVERIFY2(errorText.startsWith(QStringLiteral("File not found.\n\n")), qPrintable(errorText));
    QCOMPARE(ItemsOf(form_->ListBox_Parole_Ripetute), QStringList{"luna"});
    QCOMPARE(form_->OpenDialog1->FileName(), present);
  }

  void dropsOfLocalFilesLoadAndAnythingElseIsRefused_data() {
    QTest::addColumn<QStringList>("urls");  // "text:" for a plain text drag
    // The expected list content after the drop; an empty list means that the drag must be refused.
    QTest::addColumn<QStringList>("loaded");
    QTest::newRow("one file") << QStringList{"file:A"} << QStringList{"casa", "mare"};
    QTest::newRow("two files") << QStringList{"file:A", "file:B"} << QStringList{"casa", "mare", "sole"};
    QTest::newRow("a web address") << QStringList{"https://example.invalid/parole.txt"} << QStringList{};
    // One unacceptable entry refuses the whole drag: the good file beside it is not loaded either.
    QTest::newRow("a file and a web address")
        << QStringList{"file:A", "https://example.invalid/parole.txt"} << QStringList{};
    QTest::newRow("text") << QStringList{"text:casa"} << QStringList{};
    // Local by the freedesktop file URI rules.
    QTest::newRow("file://localhost/") << QStringList{"localhost:A"} << QStringList{"casa", "mare"};
    QTest::newRow("file://<this host>/") << QStringList{"host:A", "file:B"} << QStringList{"casa", "mare", "sole"};
    QTest::newRow("another host") << QStringList{"file://altro.invalid/tmp/a.txt"} << QStringList{};
    // What "Apri" could not read is refused before it is dropped.
    QTest::newRow("a folder") << QStringList{"folder"} << QStringList{};
    QTest::newRow("a file and a folder") << QStringList{"file:A", "folder"} << QStringList{};
    QTest::newRow("a missing file") << QStringList{"missing"} << QStringList{};
  }
  void dropsOfLocalFilesLoadAndAnythingElseIsRefused() {
    QFETCH(QStringList, urls);
    QFETCH(QStringList, loaded);
    const QString a = writeFile("a.txt", "casa\nmare\n");
    const QString b = writeFile("b.txt", "sole\n");
    QMimeData data;
    QList<QUrl> list;
    for (const QString& url : urls) {
      if (url.startsWith(QStringLiteral("text:"))) data.setText(url.mid(5));
      else if (url == QStringLiteral("file:A")) list << QUrl::fromLocalFile(a);
      else if (url == QStringLiteral("file:B")) list << QUrl::fromLocalFile(b);
      else if (url == QStringLiteral("localhost:A")) list << QUrl(QStringLiteral("file://localhost") + a);
      else if (url == QStringLiteral("host:A")) list << QUrl(QStringLiteral("file://%1%2").arg(QSysInfo::machineHostName(), a));
      else if (url == QStringLiteral("folder")) list << QUrl::fromLocalFile(dir_.path());
      else if (url == QStringLiteral("missing")) list << QUrl::fromLocalFile(dir_.filePath(QStringLiteral("manca.txt")));
      else list << QUrl(url);
    }
    // A text row adds nothing to the list, so its drag carries text and no URLs.
    if (!list.isEmpty()) data.setUrls(list);

    // Over a list box, as a user drops: the event goes up to the window.
    QWidget* target = form_->ListBox_Parole_Ripetute;
    // The list box only supplies the position, converted to form coordinates because the events
    // below are sent to the form itself.
    const QPointF at = target->mapTo(form_.get(), target->rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    // sendEvent() returns after the handler has run, so the answer can be read at once, unlike the
    // load itself.
    QCOMPARE(enter.isAccepted(), !loaded.isEmpty());
    QDragMoveEvent move(at.toPoint(), enter.possibleActions(), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &move);
    QCOMPARE(move.isAccepted(), !loaded.isEmpty());
    // Sent even when the enter and move events were refused, so the drop handler has to refuse on
    // its own account.
    QDropEvent drop(at, enter.possibleActions(), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &drop);
    QCOMPARE(drop.isAccepted(), !loaded.isEmpty());

    if (loaded.isEmpty()) {
      // Refused quietly: no box, nothing loaded.
      QTest::qWait(100);
      QVERIFY(!QApplication::activeModalWidget());
      QCOMPARE(form_->List_Parole_Ripetute.Count(), 0);
      // The blank before 0 matters: the starting caption has it, while a load writes the number
      // straight after the colon, so even a load of no words would show here.
      QCOMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali: 0"));
      return;
    }
    // With two files this matches only after the second load: "casa", "mare" first, then "sole" as
    // well.
    QTRY_COMPARE(ItemsOf(form_->ListBox_Parole_Ripetute), loaded);
    QCOMPARE(ItemsOf(form_->ListBox_Parole_Singole), loaded);
    // The remembered name is that of the last URL dropped: for host:A followed by file:B it is b,
    // for localhost:A alone it is a.
    QCOMPARE(form_->OpenDialog1->FileName(), urls.last().endsWith(QLatin1Char('B')) ? b : a);
  }

 private:
  QString writeFile(const char* name, const QByteArray& contents) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    QFile file(path);
    // WriteOnly truncates, so the files rewritten for each data row do not grow. The QFile closes
    // on return, which puts the bytes on disk before the caller uses the path.
    if (file.open(QIODevice::WriteOnly)) file.write(contents);
    return path;
  }

  // Lives as long as the test object, across all test functions. No test may create manca.txt
  // here, because two of them rely on its absence.
  QTemporaryDir dir_;
  std::unique_ptr<TTestForm> form_;
};

CONTAPAROLE_GUI_TEST_MAIN(OutsideFilesTest)
#include "tst_outside_files.moc"
