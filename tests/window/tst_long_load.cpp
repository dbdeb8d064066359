// Long loads in the real window: the progress box, stopping a load, sources
// that never end or have no writer, and file names taken literally.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>

#include "gui_test_main.h"
#include "modal.h"
#include "paint_counter.h"

namespace {

// Feeds a FIFO slowly from a thread of its own, a line at a time, until told
// to stop or the reader goes.
class TSlowWriter {
 public:
  explicit TSlowWriter(const std::string& fifo) {
    thread_ = std::thread([this, fifo] {
      const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for the reader
      if (fd < 0) return;
      for (int i = 0; !stop_ && i < 2000; ++i) {
        const char line[] = "lenta\n";
        if (::write(fd, line, sizeof line - 1) < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ::close(fd);
    });
  }
  ~TSlowWriter() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

class LongLoadTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    std::signal(SIGPIPE, SIG_IGN);  // the writer outlives a stopped reader
  }
  void init() {
    form_ = std::make_unique<TTestForm>();
    QVERIFY(ShowActive(form_.get()));
    open(write("poche.txt", "casa\nmare\ncasa\n"));
    QTRY_COMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali:3"));
  }
  void cleanup() { form_.reset(); }

  void aSlowLoadShowsItsProgressAndAnnullaRestoresEverything() {
    const QString fifo = makeFifo("lenta");
    TSlowWriter writer(fifo.toStdString());
    const QStringList before = ItemsOf(form_->ListBox_Parole_Ripetute);
    bool boxSeen = false, messageSeen = false;
    WhenModalShows([&](QWidget* dialog) {
      ChooseInDialog(dialog, fifo);
      WhenModalShows<QProgressDialog>([&](QWidget* modal) {
        auto* box = qobject_cast<QProgressDialog*>(modal);
        boxSeen = true;
        QVERIFY(box->labelText().startsWith(QStringLiteral("lenta\n")));
        QCOMPARE(box->maximum(), 0);  // a FIFO's size is not known
        // The window repaints meanwhile...
        TPaintCounter counter;
        form_->centralWidget()->installEventFilter(&counter);
        form_->centralWidget()->update();
        QTRY_VERIFY(counter.paints > 0);
        form_->centralWidget()->removeEventFilter(&counter);
        // ...but takes no input while the box is up.
        QPushButton* thin = form_->B_Elimina_doppioni;
        QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {},
                          thin->mapTo(form_.get(), thin->rect().center()));
        QTest::qWait(100);
        QCOMPARE(form_->Lab_Parole_residue->text(), QStringLiteral("Numero parole residue: 0"));
        QTRY_VERIFY(box->labelText().contains(QStringLiteral("Parole lette: ")) &&
                    !box->labelText().endsWith(QStringLiteral("Parole lette: 0")));
        WhenModalShows<QMessageBox>([&](QWidget* message) {
          QCOMPARE(qobject_cast<QMessageBox*>(message)->text(), QStringLiteral("Operazione di apertura annullata"));
          messageSeen = true;
          QTest::keyClick(message, Qt::Key_Return);
        }, box);
        QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);  // "Annulla"
      }, dialog);
    });
    form_->MenuItem2->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(messageSeen && !QApplication::activeModalWidget(), 20000);
    QVERIFY(boxSeen);
    QCOMPARE(ItemsOf(form_->ListBox_Parole_Ripetute), before);
    QCOMPARE(ItemsOf(form_->ListBox_Parole_Singole), before);
    QCOMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali:3"));
    QCOMPARE(form_->Lab_Parole_residue->text(), QStringLiteral("Numero parole residue: 0"));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  // A screen reader or an automation tool presses through the accessibility
  // interface, which no modal box holds back: while the load runs, every
  // command it asks for is refused, as a click on the blocked window is.
  void accessibilityActionsDuringALoadDoNothing_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("Apri") << "Apri";
    QTest::newRow("Cancella ListBox") << "Cancella ListBox";
    QTest::newRow("Elimina doppioni") << "Elimina doppioni";
    QTest::newRow("Cancella elemento") << "Cancella elemento";
  }
  void accessibilityActionsDuringALoadDoNothing() {
    QFETCH(QString, action);
    QAccessibleActionInterface* press = pressable(action);
    QVERIFY(press);
    const QString fifo = makeFifo("lenta");
    TSlowWriter writer(fifo.toStdString());
    const QStringList before = ItemsOf(form_->ListBox_Parole_Ripetute);
    QStringList messages;
    bool pressed = false;
    WhenModalShows([&](QWidget* dialog) {
      ChooseInDialog(dialog, fifo);
      WhenModalShows<QProgressDialog>([&](QWidget* box) {
        press->doAction(QAccessibleActionInterface::pressAction());
        pressed = true;
        QTest::qWait(200);
        // Nothing came over the progress box: no dialog, no message box.
        QCOMPARE(QApplication::activeModalWidget(), box);
        QCOMPARE(ItemsOf(form_->ListBox_Parole_Singole), before);
        WhenModalShows<QMessageBox>([&](QWidget* message) {
          messages << qobject_cast<QMessageBox*>(message)->text();
          QTest::keyClick(message, Qt::Key_Return);
        }, box);
        QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);  // "Annulla"
      }, dialog);
    });
    form_->MenuItem2->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty() && !QApplication::activeModalWidget(), 20000);
    QTest::qWait(100);  // a refused request must not come later either
    QVERIFY(pressed);
    QCOMPARE(messages, QStringList{"Operazione di apertura annullata"});
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(ItemsOf(form_->ListBox_Parole_Ripetute), before);
    QCOMPARE(ItemsOf(form_->ListBox_Parole_Singole), before);
    QCOMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali:3"));
    QCOMPARE(form_->Lab_Parole_residue->text(), QStringLiteral("Numero parole residue: 0"));
    // Once the load is over, the same action works.
    press->doAction(QAccessibleActionInterface::pressAction());
    if (action == QStringLiteral("Elimina doppioni")) {
      QTRY_COMPARE(form_->Lab_Parole_residue->text(), QStringLiteral("Numero parole residue: 2"));
    }
  }

  void aFifoWithoutWriterIsAnEmptyFile() {
    open(makeFifo("muta"));
    QCOMPARE(ItemsOf(form_->ListBox_Parole_Ripetute), (QStringList{"casa", "casa", "mare"}));
    QCOMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali:3"));
  }

  void typedNamesAreTakenLiterally_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("decoy");  // the file Qt's own reading of the name would open
    QTest::newRow("a quote inside") << "x\"y.txt" << "y.txt";
    QTest::newRow("blanks, apostrophe and quote") << "a b 'c\".txt" << ".txt";
    QTest::newRow("a newline, as picked from the list") << "riga\nnuova.txt" << "nuova.txt";
  }
  void typedNamesAreTakenLiterally() {
    QFETCH(QString, name);
    QFETCH(QString, decoy);
    write(name.toStdString(), "giusta\n");
    write(decoy.toStdString(), "sbagliata\n");
    if (name.contains(QLatin1Char('\n'))) {
      // No key types a newline: the name stands in the field as a pick puts it there.
      bool answered = false;
      WhenModalShows([&](QWidget* modal) {
        auto* field = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        field->setText(name);
        QTest::keyClick(field, Qt::Key_Return);
        answered = true;
      });
      form_->MenuItem2->trigger();
      QTRY_VERIFY(answered);
    } else {
      open(dir_.filePath(name));
    }
    QTRY_COMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali:4"));
    QVERIFY(ItemsOf(form_->ListBox_Parole_Ripetute).contains(QStringLiteral("giusta")));
  }

 private:
  QString write(const std::string& name, const std::string& bytes) {
    const QString path = dir_.filePath(QString::fromStdString(name));
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << bytes;
    return path;
  }
  // The accessible press of a button or a menu item with that caption.
  QAccessibleActionInterface* pressable(const QString& caption) {
    for (QPushButton* button : form_->findChildren<QPushButton*>()) {
      if (button->text() == caption) return QAccessible::queryAccessibleInterface(button)->actionInterface();
    }
    for (QMenu* menu : {form_->MenuItem1, form_->MenuItem3}) {
      QAccessibleInterface* items = QAccessible::queryAccessibleInterface(menu);
      for (int i = 0; i < items->childCount(); ++i) {
        QAccessibleInterface* item = items->child(i);
        if (item->text(QAccessible::Name) == caption) return item->actionInterface();
      }
    }
    return nullptr;
  }
  QString makeFifo(const char* name) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    ::unlink(QFile::encodeName(path).constData());
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) qFatal("mkfifo failed");
    return path;
  }
  // Opens `path` through the dialog and waits until the command is over.
  void open(const QString& path) {
    bool answered = false;
    WhenModalShows([path, &answered](QWidget* modal) {
      ChooseInDialog(modal, path);
      answered = true;
    });
    form_->MenuItem2->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answered && !QApplication::activeModalWidget() && !QGuiApplication::overrideCursor(),
                             10000);
  }

  QTemporaryDir dir_;
  std::unique_ptr<TTestForm> form_;
};

CONTAPAROLE_GUI_TEST_MAIN(LongLoadTest)
#include "tst_long_load.moc"
