// Running out of memory in the middle of a load, in the real window: the
// process's address space is limited (this test program is a process of its
// own), a large file is opened through the dialog, and the error box comes up,
// saying 'Out of memory.', with both lists as they were; after OK the window
// works on.
#include <sys/resource.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <string>

#include "gui_test_main.h"
#include "modal.h"
#include "sanitizers.h"


namespace {

long VmSizeKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  return -1;
}

void SetAddressSpaceLimit(rlim_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = bytes;
  QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
}

}  // namespace

class OutOfMemoryTest : public QObject {
  Q_OBJECT

 private slots:
  void aFailedLoadLeavesTheListsAndTheWindowWorks() {
#ifdef CONTAPAROLE_ASAN
    QSKIP("AddressSanitizer reserves its shadow memory up front and reports a failed allocation "
          "instead of throwing std::bad_alloc");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString few = write(dir, "poche.txt", "casa\nmare\ncasa\n");
    std::string words;
    for (int i = 0; i < 3'000'000; ++i) words += "parola" + std::to_string(i * 7919L % 9999991) + "\n";
    for (char& c : words)
      if (c >= '0' && c <= '9') c = static_cast<char>('a' + (c - '0'));
    const QString many = write(dir, "tante.txt", words);
    words = {};

    TTestForm form;
    QVERIFY(ShowActive(&form));
    open(form, few);
    QTRY_COMPARE(form.Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali:3"));
    const QStringList before{"casa", "casa", "mare"};

    // Room for the window to go on, not for the large file's words.
    SetAddressSpaceLimit(static_cast<rlim_t>(VmSizeKb() + 48 * 1024) * 1024);
    bool errorBoxSeen = false;
    WhenModalShows([&](QWidget* modal) {
      ChooseInDialog(modal, many);
      WhenModalShows<QMessageBox>([&](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        QVERIFY(message);
        QCOMPARE(message->icon(), QMessageBox::Critical);
        QVERIFY2(message->text().startsWith(QStringLiteral("Out of memory.\n\n")), qPrintable(message->text()));
        errorBoxSeen = true;
        QTest::keyClick(box, Qt::Key_Return);  // OK
      }, modal);
    });
    form.MenuItem2->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(errorBoxSeen && !QApplication::activeModalWidget(), 30000);
    SetAddressSpaceLimit(RLIM_INFINITY);

    QCOMPARE(ItemsOf(form.ListBox_Parole_Singole), before);
    QCOMPARE(ItemsOf(form.ListBox_Parole_Ripetute), before);
    QCOMPARE(form.Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali:3"));

    open(form, few);
    QTRY_COMPARE(form.Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali:6"));
    QCOMPARE(ItemsOf(form.ListBox_Parole_Singole).size(), 6);
    QVERIFY(!form.grab().isNull());
  }

 private:
  static QString write(const QTemporaryDir& dir, const char* name, const std::string& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << bytes;
    return path;
  }
  static void open(TTestForm& form, const QString& path) {
    WhenModalShows([path](QWidget* modal) { ChooseInDialog(modal, path); });
    form.MenuItem2->trigger();
  }
};

CONTAPAROLE_GUI_TEST_MAIN(OutOfMemoryTest)
#include "tst_out_of_memory.moc"
