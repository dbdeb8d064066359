// The list boxes on screen: what raises the click notification, how the view
// follows its TWordList, and the position readouts bound to the clicks.
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "form1.h"
#include "gui_test_main.h"
#include "word_list_box.h"

using contaparole::TForm1;
using contaparole::TWordList;
using contaparole::TWordListBox;

class WordListBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    form_ = std::make_unique<TForm1>();
    QVERIFY(ShowActive(form_.get()));
    box_ = form_->ListBox_Parole_Singole;
    list().OnClick = [this] { ++clicks_; };
    clicks_ = 0;
  }
  void cleanup() { form_.reset(); }

  void mouseClicks_data() {
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("selectedBefore");
    QTest::addColumn<int>("clickedRow");  // -1: below the last item
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("first item") << 5 << -1 << 0 << 0;
    QTest::newRow("another item") << 5 << 0 << 3 << 3;
    QTest::newRow("the selected item") << 5 << 2 << 2 << 2;
    QTest::newRow("below the last item") << 3 << 1 << -1 << 1;
    QTest::newRow("empty list") << 0 << -1 << -1 << -1;
  }
  void mouseClicks() {
    QFETCH(int, items);
    QFETCH(int, selectedBefore);
    QFETCH(int, clickedRow);
    QFETCH(int, selectedAfter);
    fill(items);
    if (selectedBefore >= 0) list().SetItemIndex(selectedBefore);
    QTest::mouseClick(box_->viewport(), Qt::LeftButton, {}, pointOf(clickedRow));
    QCOMPARE(clicks_, 1);
    QCOMPARE(list().ItemIndex(), selectedAfter);
    QCOMPARE(box_->currentIndex().row(), selectedAfter);
  }

  void navigationKeysMoveTheSelection() {
    fill(30);
    box_->setFocus();
    struct Step { Qt::Key key; int selected; int clicks; };
    const Step steps[] = {
        {Qt::Key_Down, 0, 1},       // nothing selected: the first item
        {Qt::Key_Down, 1, 2},
        {Qt::Key_Up, 0, 3},
        {Qt::Key_Up, 0, 3},         // already at the top: no change, no click
        {Qt::Key_End, 29, 4},
        {Qt::Key_PageUp, -2, 5},    // somewhere above
        {Qt::Key_Home, 0, 6},
    };
    for (const Step& step : steps) {
      QTest::keyClick(box_, step.key);
      if (step.selected >= 0) QCOMPARE(list().ItemIndex(), step.selected);
      QCOMPARE(clicks_, step.clicks);
      QCOMPARE(box_->currentIndex().row(), list().ItemIndex());
    }
  }

  void pressReleasedOutsideRaisesNothing() {
    fill(5);
    list().SetItemIndex(1);
    QTest::mousePress(box_->viewport(), Qt::LeftButton, {}, pointOf(1));
    QTest::mouseMove(box_->viewport(), QPoint(-30, -30));
    QTest::mouseRelease(box_->viewport(), Qt::LeftButton, {}, QPoint(-30, -30));
    QCOMPARE(clicks_, 0);
    QCOMPARE(list().ItemIndex(), 1);
  }

  void otherButtonsSelectNothing() {
    fill(5);
    list().SetItemIndex(1);
    QTest::mouseClick(box_->viewport(), Qt::RightButton, {}, pointOf(3));
    QTest::mouseClick(box_->viewport(), Qt::MiddleButton, {}, pointOf(3));
    QCOMPARE(clicks_, 0);
    QCOMPARE(list().ItemIndex(), 1);
  }

  void typingJumpsToTheFirstItemNotBeforeTheLetters() {
    for (const char* word : {"sole", "casa", "ape", "mare", "cane"}) list().Add(word);
    box_->setFocus();
    QTest::keyClicks(box_, QStringLiteral("ca"));  // "c" finds "cane"; "ca" stays there
    QCOMPARE(list().ItemIndex(), 1);
    QCOMPARE(clicks_, 1);
    QTest::qWait(QApplication::keyboardInputInterval() + 100);
    QTest::keyClicks(box_, QStringLiteral("n"));  // a new search: past "mare", "sole"
    QCOMPARE(list().ItemIndex(), 4);
    QCOMPARE(clicks_, 2);
  }

  void scrollBarClickRaisesNothing() {
    fill(200);
    QScrollBar* bar = box_->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 30));
    QVERIFY(bar->value() > 0);
    QCOMPARE(clicks_, 0);
    QCOMPARE(list().ItemIndex(), -1);
  }

  void focusAloneSelectsNothing() {
    fill(5);
    form_->B_Cancella_elemento->setFocus();
    QTest::keyClick(form_->B_Cancella_elemento, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box_));
    QCOMPARE(list().ItemIndex(), -1);
    QVERIFY(!box_->currentIndex().isValid());
    QCOMPARE(clicks_, 0);
  }

  void listChangesShowWithoutClicks() {
    fill(100);
    list().SetItemIndex(80);
    QCOMPARE(box_->currentIndex().row(), 80);
    QVERIFY(box_->selectionModel()->isRowSelected(80));
    QVERIFY(box_->viewport()->rect().intersects(box_->visualRect(box_->currentIndex())));

    list().Add("aaaa");  // lands first: the selection moves down with its item
    QCOMPARE(list().ItemIndex(), 81);
    QCOMPARE(box_->currentIndex().row(), 81);

    list().DeleteSelected();
    QCOMPARE(box_->model()->rowCount(), 100);
    QVERIFY(!box_->currentIndex().isValid());
    QVERIFY(!box_->selectionModel()->hasSelection());

    list().SetItemIndex(5);
    list().Clear();
    QCOMPARE(box_->model()->rowCount(), 0);
    QVERIFY(!box_->selectionModel()->hasSelection());
    QCOMPARE(clicks_, 0);
  }

  void resetKeepsTheScrollPosition() {
    fill(300);
    QScrollBar* bar = box_->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 100);
    bar->setValue(100);
    list().AddEntries(list().Entries());  // a reset: every word once more
    QCOMPARE(box_->model()->rowCount(), 600);
    QTRY_VERIFY(bar->maximum() > 400);
    QCOMPARE(bar->value(), 100);
  }

  void horizontalScrollFollowsTheWidestItem() {
    QScrollBar* bar = box_->horizontalScrollBar();
    fill(3);
    QTRY_COMPARE(bar->maximum(), 0);
    const std::string wide(300, 'm');
    list().Add(wide);
    QTRY_VERIFY(bar->maximum() > 0);
    const int wideRange = bar->maximum();
    // After a reset the widest is measured afresh, here to the same width.
    list().AddEntries(list().Entries());
    QTest::qWait(50);
    QCOMPARE(bar->maximum(), wideRange);
    // A removal never shrinks it; emptying the list does.
    list().SetItemIndex(list().Count() - 1);
    list().DeleteSelected();
    QTest::qWait(50);
    QCOMPARE(bar->maximum(), wideRange);
    list().Clear();
    fill(2);
    QTRY_COMPARE(bar->maximum(), 0);
    // A reset that brings a wider text widens it.
    TWordList wider(list().SharedPool());
    wider.Add(wide + "mmm");
    list().AddEntries(wider.Entries());
    QTRY_VERIFY(bar->maximum() > wideRange);
  }

  void readoutsFollowTheClicks_data() {
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("labelName");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("left") << "List_Parole_Singole" << "Label2" << "Elemento n. : ";
    QTest::newRow("middle") << "List_Parole_Ripetute" << "Label3" << "Elemento selezionato n. : ";
    QTest::newRow("right") << "List_Conta_Parole_Ripetute" << "Label5" << "Elemento selezionato n. : ";
  }
  void readoutsFollowTheClicks() {
    QFETCH(QString, listName);
    QFETCH(QString, labelName);
    QFETCH(QString, prefix);
    form_.reset();
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    auto* box = form_->findChild<TWordListBox*>(listName);
    auto* label = form_->findChild<QLabel*>(labelName);
    QVERIFY(box && label);
    const QString initial = label->text();
    for (const char* word : {"uno", "due", "tre"}) box->List().Add(word);

    box->List().SetItemIndex(2);  // a command's selection: no readout
    QTest::qWait(20);
    QCOMPARE(label->text(), initial);

    QTest::mouseClick(box->viewport(), Qt::LeftButton, {},
                      box->visualRect(box->model()->index(0, 0)).center());
    QTRY_COMPARE(label->text(), prefix + "1");
    QCOMPARE(label->size(), label->sizeHint());
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {},
                      QPoint(10, box->viewport()->height() - 5));  // below the last item
    QTest::qWait(20);
    QCOMPARE(label->text(), prefix + "1");
    box->List().SetItemIndex(-1);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {},
                      QPoint(10, box->viewport()->height() - 5));
    QTRY_COMPARE(label->text(), prefix + "0");
  }

 private:
  TWordList& list() { return box_->List(); }
  void fill(int items) {
    for (int i = 0; i < items; ++i) list().Add(QStringLiteral("parola%1").arg(i, 4, 10, QLatin1Char('0')).toStdString());
  }
  // The centre of a row, or a point below the last item.
  QPoint pointOf(int row) {
    if (row < 0) return {10, box_->viewport()->height() - 5};
    box_->scrollTo(box_->model()->index(row, 0));
    return box_->visualRect(box_->model()->index(row, 0)).center();
  }

  std::unique_ptr<TForm1> form_;
  TWordListBox* box_ = nullptr;
  int clicks_ = 0;
};

CONTAPAROLE_GUI_TEST_MAIN(WordListBoxTest)
#include "tst_word_list_box.moc"
