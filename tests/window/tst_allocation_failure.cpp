// A load that runs out of memory while list boxes watch the lists: operator
// new is replaced so that the k-th allocation from the start of the load
// fails, wherever it falls: in the core before the lists change (nothing
// changes), or in the boxes while they follow the change (the lists have the
// words; the boxes catch up soon after, outside any paint).  Either way both lists
// hold the same words and the boxes show them right.
#include <QScrollBar>
#include <QTest>

#include "failing_new.h"
#include "fake_form.h"
#include "gui_test_main.h"
#include "temp_file.h"
#include "font_widths.h"
#include "word_list_box.h"

using contaparole::TFontWidths;
using contaparole::TWordListBox;
using contaparole::testing::TFakeForm;
using contaparole::testing::TTempDir;

class AllocationFailureTest : public QObject {
  Q_OBJECT

 private slots:
  void aLoadGivesBothListsTheWordsOrNeitherWithBoxesAttached() {
    TTempDir dir;
    const std::string first = dir.Write("prima.txt", "casa\nmare\nsole\n");
    std::string many;
    for (int i = 0; i < 600; ++i)
      many += "parola" + std::string(1, static_cast<char>('a' + i % 26)) + std::string(i / 26 + 1, 'z') + "\n";
    const std::string second = dir.Write("seconda.txt", many);
    QWidget window;
    window.resize(500, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    int failures = 0;
    int behindAfterPaint = 0;
    for (long k = 0;; ++k) {
      TFakeForm form;
      auto widths = std::make_shared<TFontWidths>(*form.lists.Pool);
      TWordListBox left(form.lists.List_Parole_Singole, widths, &window);
      TWordListBox middle(form.lists.List_Parole_Ripetute, widths, &window);
      left.setGeometry(0, 0, 200, 200);
      middle.setGeometry(250, 0, 200, 200);
      left.show();
      middle.show();
      form.Open(first);
      const QStringList before = ItemsOf(&middle);

      allocationsBeforeFailure = k;
      try {
        form.Open(second);
      } catch (const std::bad_alloc&) {
        ++failures;
      }
      const bool reachedK = allocationsBeforeFailure == -1;
      allocationsBeforeFailure = -1;

      const QStringList items = ItemsOf(&middle);
      QCOMPARE(ItemsOf(&left), items);
      QVERIFY2(items == before || items.size() == 603, qPrintable(QString::number(k)));
      // A box made now, over the same words, is how they should look.
      contaparole::TWordList same(form.lists.Pool);
      same.AddEntries(form.lists.List_Parole_Ripetute.Entries());
      TWordListBox fresh(same, widths, &window);
      fresh.setGeometry(middle.geometry());
      fresh.show();
      const auto caughtUp = [&] {
        bool right = middle.WidestText() == fresh.WidestText();
        for (const TWordListBox* box : {&left, &middle}) {
          const QScrollBar* bar = box->verticalScrollBar();
          right = right && bar->maximum() == std::max(0, int(items.size()) - bar->pageStep());
        }
        return right;
      };
      // A paint draws what the boxes know and never catches up itself (an
      // error there would open a box from inside a paint); whatever they
      // missed, they catch up from the event loop.
      left.viewport()->repaint();
      middle.viewport()->repaint();
      if (!caughtUp()) ++behindAfterPaint;
      QTRY_VERIFY2(caughtUp(), qPrintable(QString::number(k)));
      if (!reachedK) break;  // the load needed fewer allocations than k: every one was hit
    }
    QVERIFY(failures > 10);
    // The boxes measure a load's words while it is prepared, on the
    // workers, so a load that runs out of memory fails whole before they
    // are told: they may fall behind only where their own notification
    // fails.
    qInfo("fell behind after %d of the failures", behindAfterPaint);
  }
};

CONTAPAROLE_GUI_TEST_MAIN(AllocationFailureTest)
#include "tst_allocation_failure.moc"
