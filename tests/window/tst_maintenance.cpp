// The maintenance commands and readouts as a user reaches them: clicks on the
// real buttons, menu items and list boxes.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "form1.h"
#include "gui_test_main.h"
#include "modal.h"
#include "word_list_box.h"

using contaparole::TForm1;
using contaparole::TWordListBox;

// Works a new TTestForm through simulated clicks and menu triggers, then polls its labels and
// lists until the command's result appears. init() builds and activates the window and cleanup()
// destroys it, so no words or selection pass from one test to the next. Words are added straight
// to the lists, without loading a file. A test that expects a message box runs its click through
// messageAfter(), which also closes the box.
class MaintenanceTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    form_ = std::make_unique<TTestForm>();
    QVERIFY(ShowActive(form_.get()));
  }
  void cleanup() { form_.reset(); }

  void deleteSelectedWordThenNothingSelected() {
    for (const char* word : {"a", "b", "c", "d", "e"}) form_->List_Parole_Singole.Add(word);
    // Rows count from 0 and the readout from 1: row 2 is "c", shown as element 3.
    clickRow(form_->ListBox_Parole_Singole, 2);
    QTRY_COMPARE(form_->Label2->text(), QStringLiteral("Elemento n. : 3"));

    QTest::mouseClick(form_->B_Cancella_elemento, Qt::LeftButton);
    QTRY_COMPARE(form_->List_Parole_Singole.Count(), 4);
    QCOMPARE(form_->List_Parole_Singole.ItemIndex(), -1);

    // At once again: nothing is selected any more.
    QCOMPARE(messageAfter([&] { QTest::mouseClick(form_->B_Cancella_elemento, Qt::LeftButton); }),
             QStringLiteral("Non hai selezionato alcun elemento!"));
    QCOMPARE(form_->List_Parole_Singole.Count(), 4);
  }

  void clearOnEmptyListsResetsTheCounters() {
    // A marker text: clearing resets the three counters but must leave this readout as it stands,
    // which the last check confirms.
    form_->Label3->setText(QStringLiteral("Elemento selezionato n. : 7"));
    form_->MenuItem4->trigger();
    QTRY_COMPARE(form_->Lab_Parole_Cancellate->text(), QStringLiteral("Numero parole cancellate: 0"));
    QCOMPARE(form_->Lab_N_Parole_Caricate->text(), QStringLiteral("Numero parole iniziali: 0"));
    QCOMPARE(form_->Lab_Parole_residue->text(), QStringLiteral("Numero parole residue: 0"));
    QCOMPARE(form_->Label3->text(), QStringLiteral("Elemento selezionato n. : 7"));
  }

  void commandSelectionsLeaveTheReadouts() {
    for (const char* word : {"casa", "casa", "mare", "sole"}) {
      form_->List_Parole_Singole.Add(word);
      form_->List_Parole_Ripetute.Add(word);
    }
    QTest::mouseClick(form_->B_Elimina_doppioni, Qt::LeftButton);
    // A click on a disabled button does nothing, so the next one has to wait for this.
    QTRY_VERIFY(form_->B_Conta_ripetizioni->isEnabled());
    QTest::mouseClick(form_->B_Conta_ripetizioni, Qt::LeftButton);
    // Four words with "casa" twice make three rows: casa, mare, sole.
    QTRY_COMPARE(form_->List_Conta_Parole_Ripetute.Count(), 3);
    // The commands selected items in the left and middle lists.
    QVERIFY(form_->List_Parole_Singole.ItemIndex() >= 0);
    QCOMPARE(form_->Label2->text(), QStringLiteral("Elemento n. :"));
    QCOMPARE(form_->Label3->text(), QStringLiteral("Elemento selezionato N.: "));
    QCOMPARE(form_->Label5->text(), QStringLiteral("Elemento selezionato N.: "));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

 private:
  static void clickRow(TWordListBox* box, int row) {
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->RowRect(row).center());
  }
  // The text of the message box that `action` brings up; closes it with OK.
  template <class Action>
  QString messageAfter(Action action) {
    QString text;
    // Set up before the action, which may bring up the box at once.
    WhenModalShows([&](QWidget* modal) {
      // Another kind of modal leaves the text empty; it still gets Enter, but the caller receives
      // the fallback text.
      if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text();
      QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    });
    action();
    // Waits for the closing as well as the text, so the caller never goes on under an open box. A
    // timeout gives a text that fails the caller's comparison.
    if (!QTest::qWaitFor([&] { return !text.isEmpty() && !QApplication::activeModalWidget(); }))
      return QStringLiteral("(no message box)");
    return text;
  }

  std::unique_ptr<TTestForm> form_;
};

CONTAPAROLE_GUI_TEST_MAIN(MaintenanceTest)
#include "tst_maintenance.moc"
