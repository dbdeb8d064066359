// The list boxes as a screen reader meets them inside the program: which row
// objects stay valid while it holds them, what it is told when rows come and
// go or the selection drops, and where the rows lie.  Runs with the AT-SPI
// bridge switched on (a D-Bus session, QT_LINUX_ACCESSIBILITY_ALWAYS_ON), so
// that Qt hands the box's events on; a handler here takes them instead of the
// bridge.
#include <QAccessible>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <array>

#include "form1.h"
#include "gui_test_main.h"
#include "word_list_box.h"

using contaparole::TWordEntry;
using contaparole::TWordList;
using contaparole::TWordListBox;

namespace {

// An event as the bridge would read it when it comes.
struct TSeenEvent {
  QAccessible::Event type;
  QString name;       // of the row the event is about, if any
  bool selected;      // that row's state then
  int change = -1;    // a table change: its kind and rows
  int first = -1;
  int last = -1;
};

std::vector<TSeenEvent>& seen() {
  static std::vector<TSeenEvent> events;
  return events;
}

void record(QAccessibleEvent* event) {
  TSeenEvent e{event->type(), {}, false};
  if (event->type() == QAccessible::TableModelChanged) {
    const auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
    e.change = change->modelChangeType();
    e.first = change->firstRow();
    e.last = change->lastRow();
  } else if (event->child() >= 0) {
    if (QAccessibleInterface* row = event->accessibleInterface()) {
      e.name = row->text(QAccessible::Name);
      e.selected = row->state().selected;
    }
  }
  seen().push_back(e);
}

std::vector<TSeenEvent> seenOf(QAccessible::Event type) {
  std::vector<TSeenEvent> found;
  for (const TSeenEvent& e : seen())
    if (e.type == type) found.push_back(e);
  return found;
}

// Another's list item that names the box as its parent, with a body of
// bytes that are no row number.
class TForeignItem : public QAccessibleInterface {
 public:
  explicit TForeignItem(QAccessibleInterface* parent) : parent_(parent) { filler_.fill(0x11); }
  bool isValid() const override { return true; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return nullptr; }
  QAccessibleInterface* parent() const override { return parent_; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text) const override { return {}; }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override { return {}; }

 private:
  QAccessibleInterface* parent_;
  std::array<unsigned char, 64> filler_;
};

}  // namespace

class ListBoxAccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The bridge finds the accessibility bus a moment after start-up.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10'000);
    QAccessible::installUpdateHandler(record);
  }
  void init() {
    form_ = std::make_unique<TTestForm>();
    QVERIFY(ShowActive(form_.get()));
    box_ = form_->ListBox_Parole_Singole;
    box_->setFocus();
    iface_ = QAccessible::queryAccessibleInterface(box_);
    QVERIFY(iface_);
    seen().clear();
  }
  void cleanup() { form_.reset(); }

  void theHeldSelectedRowOutlivesTheRowsReadAfterIt() {
    fill(3000);
    list().SetItemIndex(2000);
    QAccessibleInterface* held = iface_->child(2000);
    const QAccessible::Id heldId = QAccessible::uniqueId(held);
    const QAccessible::Id firstId = QAccessible::uniqueId(iface_->child(0));
    for (int i = 1; i <= 300; ++i) QVERIFY(iface_->child(i));
    QCOMPARE(QAccessible::accessibleInterface(heldId), held);
    QVERIFY(held->isValid());
    QVERIFY(held->state().selected);
    QVERIFY(held->state().focused);
    QCOMPARE(held->text(QAccessible::Name), QStringLiteral("parola2000"));
    QCOMPARE(iface_->focusChild(), held);
    // The registry stays bounded all the same.
    QCOMPARE(QAccessible::accessibleInterface(firstId), nullptr);

    // Once no longer selected, it may go like any other row.
    list().SetItemIndex(5);
    for (int i = 301; i <= 600; ++i) QVERIFY(iface_->child(i));
    QCOMPARE(QAccessible::accessibleInterface(heldId), nullptr);
  }

  void keptRowsFollowTheirItems() {
    for (const char* word : {"casa", "mare", "sole"}) list().Add(word);
    list().SetItemIndex(1);
    const QAccessible::Id mare = QAccessible::uniqueId(iface_->child(1));
    const QAccessible::Id sole = QAccessible::uniqueId(iface_->child(2));
    const QAccessible::Id casa = QAccessible::uniqueId(iface_->child(0));
    const auto rowOf = [&](QAccessible::Id id) -> int {
      QAccessibleInterface* row = QAccessible::accessibleInterface(id);
      return row && row->isValid() ? iface_->indexOfChild(row) : -1;
    };

    list().Add("ape");  // lands first
    QCOMPARE(rowOf(casa), 1);
    QCOMPARE(rowOf(mare), 2);
    QCOMPARE(rowOf(sole), 3);
    QCOMPARE(iface_->child(2), QAccessible::accessibleInterface(mare));

    // A load: the selected row stays with its item, the others go.
    TWordList words(list().SharedPool());
    for (const char* word : {"alba", "bosco", "zebra"}) words.Add(word);
    list().AddEntries(words.Entries());
    QCOMPARE(list().ItemIndex(), 4);
    QCOMPARE(rowOf(mare), 4);
    QAccessibleInterface* held = QAccessible::accessibleInterface(mare);
    QCOMPARE(held->text(QAccessible::Name), QStringLiteral("mare"));
    QVERIFY(held->state().selected);
    QCOMPARE(QAccessible::accessibleInterface(sole), nullptr);

    // A removal: the rows after it move up; the removed one goes.
    list().SetItemIndex(2);  // "bosco"
    list().DeleteSelected();
    QCOMPARE(rowOf(mare), 3);
    QCOMPARE(QAccessible::accessibleInterface(mare)->text(QAccessible::Name), QStringLiteral("mare"));
  }

  void rowChangesAreAnnouncedOncePerChange_data() {
    QTest::addColumn<int>("itemsBefore");  // "parola0000" ...
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    using Change = QAccessibleTableModelChangeEvent;
    QTest::newRow("load into an empty list") << 0 << int(Load) << int(Change::RowsInserted) << 0 << 2999;
    QTest::newRow("load into a list") << 10 << int(Load) << int(Change::ModelReset) << -1 << -1;
    QTest::newRow("one word added") << 10 << int(AddOne) << int(Change::RowsInserted) << 10 << 10;
    QTest::newRow("the selected word deleted") << 10 << int(DeleteSelected) << int(Change::RowsRemoved) << 4 << 4;
    QTest::newRow("cleared") << 10 << int(Clear) << int(Change::RowsRemoved) << 0 << 9;
    QTest::newRow("thinned") << 10 << int(Thin) << int(Change::ModelReset) << -1 << -1;
  }
  void rowChangesAreAnnouncedOncePerChange() {
    QFETCH(int, itemsBefore);
    QFETCH(int, change);
    QFETCH(int, kind);
    QFETCH(int, first);
    QFETCH(int, last);
    fill(itemsBefore);
    if (itemsBefore > 0) list().SetItemIndex(4);
    iface_->child(0);
    seen().clear();
    apply(TChange(change));
    const std::vector<TSeenEvent> changes = seenOf(QAccessible::TableModelChanged);
    QCOMPARE(changes.size(), std::size_t{1});
    QCOMPARE(changes[0].change, kind);
    QCOMPARE(changes[0].first, first);
    QCOMPARE(changes[0].last, last);
  }

  void selectionEventsNameTheRowThatWasSelected_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("Cancella elemento") << int(DeleteSelected);
    QTest::newRow("Cancella ListBox") << int(Clear);
    QTest::newRow("Elimina doppioni") << int(Thin);
  }
  void selectionEventsNameTheRowThatWasSelected() {
    QFETCH(int, change);
    for (const char* word : {"ape", "casa", "casa", "mare", "sole"}) list().Add(word);
    list().SetItemIndex(3);
    QAccessibleInterface* next = iface_->child(4);
    seen().clear();
    apply(TChange(change));
    const std::vector<TSeenEvent> removed = seenOf(QAccessible::SelectionRemove);
    QCOMPARE(removed.size(), std::size_t{1});
    QCOMPARE(removed[0].name, QStringLiteral("mare"));
    QVERIFY(!removed[0].selected);
    QVERIFY(seenOf(QAccessible::SelectionAdd).empty());
    if (change == DeleteSelected) {
      // The row that moved up into the gap answers for itself only.
      QCOMPARE(iface_->indexOfChild(next), 3);
      QCOMPARE(next->text(QAccessible::Name), QStringLiteral("sole"));
      QVERIFY(!next->state().selected);
    }
  }

  void anAddThatMovesTheSelectionChangesNothingForTheReader() {
    for (const char* word : {"casa", "mare"}) list().Add(word);
    list().SetItemIndex(1);
    seen().clear();
    list().Add("ape");
    QCOMPARE(list().ItemIndex(), 2);
    QVERIFY(seenOf(QAccessible::SelectionRemove).empty());
    QVERIFY(seenOf(QAccessible::SelectionAdd).empty());
    QCOMPARE(iface_->child(2)->text(QAccessible::Name), QStringLiteral("mare"));
    QVERIFY(iface_->child(2)->state().selected);
  }

  void rowsReportWhereTheyReallyLie_data() {
    QTest::addColumn<int>("rowFromTop");  // relative to the first row in sight
    QTest::addColumn<bool>("inSight");
    QTest::newRow("first in sight") << 0 << true;
    QTest::newRow("last wholly in sight") << -1 << true;  // -1: RowsInSight() - 1
    QTest::newRow("just below") << -2 << false;           // -2: RowsInSight(), with the viewport a whole number of rows
    QTest::newRow("far below") << 150 << false;
    QTest::newRow("above") << -40 << false;
  }
  void rowsReportWhereTheyReallyLie() {
    QFETCH(int, rowFromTop);
    QFETCH(bool, inSight);
    fill(300);
    // A viewport of whole rows: the row after the last in sight shows nothing.
    box_->resize(box_->width(), box_->height() - box_->viewport()->height() % box_->RowHeight());
    QCOMPARE(box_->viewport()->height() % box_->RowHeight(), 0);
    box_->verticalScrollBar()->setValue(100);
    const int row = 100 + (rowFromTop == -1 ? box_->RowsInSight() - 1
                           : rowFromTop == -2 ? box_->RowsInSight()
                                              : rowFromTop);
    QAccessibleInterface* item = iface_->child(row);
    const QRect viewport(box_->viewport()->mapToGlobal(QPoint(0, 0)), box_->viewport()->size());
    const QRect extents = item->rect();
    QCOMPARE(extents, QRect(box_->viewport()->mapToGlobal(box_->RowRect(row).topLeft()), box_->RowRect(row).size()));
    QCOMPARE(extents.height(), box_->RowHeight());
    QCOMPARE(viewport.intersects(extents), inSight);
    QCOMPARE(bool(item->state().offscreen), !inSight);
    QCOMPARE(bool(item->state().invisible), !inSight);
    // A reader's click on its centre lands on it, or on no row at all.
    QAccessibleInterface* hit = iface_->childAt(extents.center().x(), extents.center().y());
    QCOMPARE(hit, inSight ? item : nullptr);
  }

  void rowsFarAwayStayOutOfSight() {
    // Two billion rows: the geometry must not wrap around.
    TWordList one(list().SharedPool());
    one.Add("casa");
    std::vector<TWordEntry> entries = one.Entries();
    entries[0].copies = 2'000'000'000;
    list().AddEntries(entries);
    box_->verticalScrollBar()->setValue(box_->verticalScrollBar()->maximum());
    const QRect viewport(box_->viewport()->mapToGlobal(QPoint(0, 0)), box_->viewport()->size());
    for (const int row : {0, 1'000'000'000, 1'999'999'999 - box_->RowsInSight() - 1}) {
      QAccessibleInterface* item = iface_->child(row);
      QCOMPARE(item->rect().height(), box_->RowHeight());
      QVERIFY2(item->rect().bottom() < viewport.top(), qPrintable(QString::number(row)));
      QVERIFY(item->state().offscreen);
    }
    QAccessibleInterface* last = iface_->child(1'999'999'999);
    QVERIFY(viewport.contains(last->rect().center()));
    QVERIFY(!last->state().offscreen);
  }

  void rowsOfAHiddenBoxAreOutOfSight() {
    fill(3);
    QAccessibleInterface* row = iface_->child(0);
    QVERIFY(!row->state().offscreen);
    form_->hide();
    QVERIFY(row->state().offscreen);
    QVERIFY(row->state().invisible);
  }

  void aRowsNameIsCutWhereAReaderCanUseIt_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("name");
    const QString limit(2000, QLatin1Char('a'));
    QTest::newRow("short") << "casa" << "casa";
    QTest::newRow("just at the limit") << limit << limit;
    QTest::newRow("one letter over") << limit + "b" << limit + "…(+1 lettere)";
    // Letters, not bytes: "è" takes two.
    QTest::newRow("accented, cut between letters")
        << QString(1999, QLatin1Char('a')) + QString(3, QChar(0xE8))
        << QString(1999, QLatin1Char('a')) + QChar(0xE8) + "…(+2 lettere)";
    QTest::newRow("a million letters") << QString(1'000'000, QLatin1Char('z')) << QString(2000, QLatin1Char('z')) + "…(+998000 lettere)";
  }
  void aRowsNameIsCutWhereAReaderCanUseIt() {
    QFETCH(QString, word);
    QFETCH(QString, name);
    list().Add(word.toStdString());
    QCOMPARE(iface_->child(0)->text(QAccessible::Name), name);
  }

  void aCountEntrysNameKeepsItsNumber() {
    TWordList& right = form_->ListBox_Conta_Parole_Ripetute->List();
    right.Add("[ 003 ] " + std::string(5000, 'a'));
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(form_->ListBox_Conta_Parole_Ripetute);
    QCOMPARE(box->child(0)->text(QAccessible::Name),
             "[ 003 ] " + QString(2000, QLatin1Char('a')) + "…(+3000 lettere)");
  }

  // A row the mouse selects gets the reader's focus at the release: a reader
  // that looks at the row under the pointer as the button goes down must not
  // find it focused already, or it moves there silently.
  void aClickedRowIsFocusedOnceTheButtonIsUp() {
    fill(5);
    list().SetItemIndex(0);
    seen().clear();
    const QPoint row2 = box_->RowRect(2).center();
    QTest::mousePress(box_->viewport(), Qt::LeftButton, {}, row2);
    QCOMPARE(list().ItemIndex(), 2);
    QAccessibleInterface* clicked = iface_->child(2);
    QVERIFY(clicked->state().selected);
    QVERIFY(!clicked->state().focused);
    QCOMPARE(iface_->focusChild(), nullptr);
    QCOMPARE(seenOf(QAccessible::SelectionAdd).size(), std::size_t{1});
    QVERIFY(seenOf(QAccessible::Focus).empty());
    QTest::mouseRelease(box_->viewport(), Qt::LeftButton, {}, row2);
    QVERIFY(clicked->state().focused);
    QCOMPARE(iface_->focusChild(), clicked);
    const std::vector<TSeenEvent> focus = seenOf(QAccessible::Focus);
    QCOMPARE(focus.size(), std::size_t{1});
    QCOMPARE(focus[0].name, QStringLiteral("parola0002"));
    // The keys move the focus with the selection, as before.
    seen().clear();
    QTest::keyClick(box_, Qt::Key_Down);
    QVERIFY(iface_->child(3)->state().focused);
    QCOMPARE(seenOf(QAccessible::Focus).size(), std::size_t{1});
  }

  void onlyItsOwnRowsAreItsChildren() {
    fill(3);
    QListWidget other;
    other.addItem(QStringLiteral("parola0000"));
    other.show();
    QAccessibleInterface* otherList = QAccessible::queryAccessibleInterface(&other);
    QAccessibleInterface* foreign = otherList->child(0);
    QVERIFY(foreign);
    QCOMPARE(foreign->role(), QAccessible::ListItem);
    QCOMPARE(iface_->indexOfChild(foreign), -1);
    const TForeignItem claiming(iface_);
    QCOMPARE(iface_->indexOfChild(&claiming), -1);
    form_->ListBox_Parole_Ripetute->List().Add("parola0000");
    QAccessibleInterface* middle = QAccessible::queryAccessibleInterface(form_->ListBox_Parole_Ripetute);
    QCOMPARE(iface_->indexOfChild(middle->child(0)), -1);
    QCOMPARE(iface_->indexOfChild(iface_->child(2)), 2);
  }

 private:
  // The list changes of the commands.
  enum TChange { Load, AddOne, DeleteSelected, Clear, Thin };
  void apply(TChange change) {
    switch (change) {
      case Load: {
        TWordList words(list().SharedPool());
        for (int i = 0; i < 3000; ++i) words.Add("nuova" + std::to_string(i));
        list().AddEntries(words.Entries());
        break;
      }
      case AddOne: list().Add("zzz"); break;
      case DeleteSelected: list().DeleteSelected(); break;
      case Clear: list().Clear(); break;
      case Thin: list().KeepOneCopyEach(); break;
    }
  }

  TWordList& list() { return box_->List(); }
  void fill(int items) {
    for (int i = 0; i < items; ++i)
      list().Add(QStringLiteral("parola%1").arg(i, 4, 10, QLatin1Char('0')).toStdString());
  }

  std::unique_ptr<TTestForm> form_;
  TWordListBox* box_ = nullptr;
  QAccessibleInterface* iface_ = nullptr;
};

CONTAPAROLE_GUI_TEST_MAIN(ListBoxAccessibilityTest)
#include "tst_list_box_accessibility.moc"
