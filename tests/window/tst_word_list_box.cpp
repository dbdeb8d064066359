// The list boxes on screen: what raises the click notification, how the box
// follows its TWordList, what it paints, what assistive technology reads, and
// the position readouts bound to the clicks.
#include <QAccessible>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "collation.h"
#include "form1.h"
#include "gui_test_main.h"
#include "text_widths.h"
#include "widest_preview.h"
#include "word_list_box.h"

using contaparole::TForm1;
using contaparole::TWordList;
using contaparole::TWordListBox;

class WordListBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    form_ = std::make_unique<TTestForm>();
    QVERIFY(ShowActive(form_.get()));
    box_ = form_->ListBox_Parole_Singole;
    clicks_ = std::make_unique<QSignalSpy>(box_, &TWordListBox::Clicked);
  }
  void cleanup() {
    clicks_.reset();
    form_.reset();
  }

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
    QCOMPARE(clicks_->count(), 1);
    QCOMPARE(list().ItemIndex(), selectedAfter);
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
      QCOMPARE(clicks_->count(), step.clicks);
      QVERIFY(inSight(list().ItemIndex()));
    }
  }

  void pressReleasedOutsideRaisesNothing() {
    fill(5);
    list().SetItemIndex(1);
    QTest::mousePress(box_->viewport(), Qt::LeftButton, {}, pointOf(1));
    QTest::mouseMove(box_->viewport(), QPoint(-30, -30));
    QTest::mouseRelease(box_->viewport(), Qt::LeftButton, {}, QPoint(-30, -30));
    QCOMPARE(clicks_->count(), 0);
    QCOMPARE(list().ItemIndex(), 1);
  }

  void otherButtonsSelectNothing() {
    fill(5);
    list().SetItemIndex(1);
    QTest::mouseClick(box_->viewport(), Qt::RightButton, {}, pointOf(3));
    QTest::mouseClick(box_->viewport(), Qt::MiddleButton, {}, pointOf(3));
    QCOMPARE(clicks_->count(), 0);
    QCOMPARE(list().ItemIndex(), 1);
  }

  void typingJumpsToTheFirstItemNotBeforeTheLetters() {
    for (const char* word : {"sole", "casa", "ape", "mare", "cane"}) list().Add(word);
    box_->setFocus();
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(60'000);  // however slow the machine
    QTest::keyClicks(box_, QStringLiteral("ca"));  // "c" finds "cane"; "ca" stays there
    QCOMPARE(list().ItemIndex(), 1);
    QCOMPARE(clicks_->count(), 1);
    QApplication::setKeyboardInputInterval(0);
    QTest::qWait(5);
    QTest::keyClicks(box_, QStringLiteral("n"));  // a new search: past "mare", "sole"
    QApplication::setKeyboardInputInterval(interval);
    QCOMPARE(list().ItemIndex(), 4);
    QCOMPARE(clicks_->count(), 2);
  }

  void copyTakesTheSelectedItem() {
    for (const char* word : {"casa", "mare"}) list().Add(word);
    list().SetItemIndex(1);
    box_->setFocus();
    QTest::keySequence(box_, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("mare"));
    QCOMPARE(clicks_->count(), 0);
  }

  void dragsSelectOnlyRowsInSight() {
    // Below the last item a drag selects nothing: a click there is a click.
    fill(3);
    list().SetItemIndex(0);
    const QPoint below(10, box_->viewport()->height() - 5);
    QTest::mousePress(box_->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseMove(box_->viewport(), below + QPoint(0, -1));
    QTest::mouseRelease(box_->viewport(), Qt::LeftButton, {}, below + QPoint(0, -1));
    QCOMPARE(list().ItemIndex(), 0);
    QCOMPARE(clicks_->count(), 1);

    // A press on the row cut off at the bottom selects it where it is.
    list().Clear();
    fill(100);
    const int cut = box_->RowsInSight();
    QVERIFY(box_->viewport()->height() % box_->RowHeight() != 0);
    const QPoint onCut(10, box_->viewport()->height() - 2);
    QCOMPARE(box_->RowAt(onCut.y()), cut);
    QTest::mousePress(box_->viewport(), Qt::LeftButton, {}, onCut);
    QTest::mouseMove(box_->viewport(), onCut + QPoint(1, 0));
    QTest::mouseMove(box_->viewport(), onCut + QPoint(2, 0));
    QTest::mouseRelease(box_->viewport(), Qt::LeftButton, {}, onCut + QPoint(2, 0));
    QCOMPARE(list().ItemIndex(), cut);
    QCOMPARE(box_->TopRow(), 0);
    QCOMPARE(clicks_->count(), 2);
  }

  void scrollBarClickRaisesNothing() {
    fill(200);
    QScrollBar* bar = box_->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 30));
    QVERIFY(bar->value() > 0);
    QCOMPARE(clicks_->count(), 0);
    QCOMPARE(list().ItemIndex(), -1);
  }

  void focusAloneSelectsNothing() {
    fill(5);
    form_->B_Cancella_elemento->setFocus();
    QTest::keyClick(form_->B_Cancella_elemento, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box_));
    QCOMPARE(list().ItemIndex(), -1);
    QCOMPARE(clicks_->count(), 0);
  }

  void listChangesShowWithoutClicks() {
    fill(100);
    list().SetItemIndex(80);  // an assigned selection is scrolled into sight
    QVERIFY(inSight(80));
    QVERIFY(!inSight(0));

    list().Add("aaaa");  // lands first: the selection moves down with its item
    QCOMPARE(list().ItemIndex(), 81);
    QCOMPARE(box_->verticalScrollBar()->maximum(), 101 - box_->RowsInSight());

    list().DeleteSelected();
    QCOMPARE(box_->verticalScrollBar()->maximum(), 100 - box_->RowsInSight());
    list().SetItemIndex(5);
    QVERIFY(inSight(5));
    list().Clear();
    QCOMPARE(box_->verticalScrollBar()->maximum(), 0);
    QCOMPARE(clicks_->count(), 0);
  }

  void resetKeepsTheScrollPosition() {
    fill(300);
    QScrollBar* bar = box_->verticalScrollBar();
    bar->setValue(100);
    list().AddEntries(list().Entries());  // a reset: every word once more
    QCOMPARE(list().Count(), 600);
    QCOMPARE(bar->maximum(), 600 - box_->RowsInSight());
    QCOMPARE(bar->value(), 100);
    QCOMPARE(box_->TopRow(), 100);
    QCOMPARE(box_->RowAt(0), 100);
  }

  void geometryIsComputedAtAnyCount() {
    // One entry with two billion copies: nothing per row may be kept.
    TWordList& big = form_->List_Parole_Ripetute;
    TWordList one(big.SharedPool());
    one.Add("casa");
    std::vector<contaparole::TWordEntry> entries = one.Entries();
    entries[0].copies = 2'000'000'000;
    big.AddEntries(entries);
    auto* box = form_->ListBox_Parole_Ripetute;
    QCOMPARE(box->verticalScrollBar()->maximum(), 2'000'000'000 - box->RowsInSight());
    big.SetItemIndex(1'999'999'999);
    QCOMPARE(box->TopRow(), 2'000'000'000 - box->RowsInSight());
    QCOMPARE(box->RowAt(box->RowRect(1'999'999'999).center().y()), 1'999'999'999);
    const QImage shot = box->viewport()->grab().toImage();  // paints the rows in sight only
    QVERIFY(!shot.isNull());
  }

  void horizontalScrollFollowsTheWidestItem() {
    QScrollBar* bar = box_->horizontalScrollBar();
    fill(3);
    QCOMPARE(bar->maximum(), 0);
    const std::string wide(300, 'm');
    list().Add(wide);
    QVERIFY(bar->maximum() > 0);
    const int wideRange = bar->maximum();
    // A reset that adds the same texts keeps it.
    list().AddEntries(list().Entries());
    QCOMPARE(bar->maximum(), wideRange);
    // A removal never shrinks it; emptying the list does.
    list().SetItemIndex(list().Count() - 1);
    list().DeleteSelected();
    QCOMPARE(bar->maximum(), wideRange);
    list().Clear();
    fill(2);
    QCOMPARE(bar->maximum(), 0);
    // A reset that brings a wider text widens it.
    TWordList wider(list().SharedPool());
    wider.Add(wide + "mmm");
    list().AddEntries(wider.Entries());
    QVERIFY(bar->maximum() > wideRange);
    // A count entry is as wide as its prefix and its word.
    form_->List_Conta_Parole_Ripetute.Add("[ 003 ] " + wide);
    QVERIFY(form_->ListBox_Conta_Parole_Ripetute->WidestText() > box_->WidestText() - 3 * 20);
  }

  void anAddsWidestItemIsMeasuredInTheOrderOfTheIdsOrOfTheList() {
    // The widest text lies amid the ids and amid the list.  Entries whose ids
    // are one run (a load's into empty lists) are measured in the order of
    // the ids; with the widest left out the ids have a gap, and are not.
    // More entries than one task measures.
    contaparole::TTextPool pool;
    pool.Intern("nonlista");  // in the pool, in no entry: the run starts past it
    for (int i = 0; i < 20000; ++i) pool.Intern("parola" + std::to_string(i));
    const contaparole::TTextId widestId = pool.Intern(std::string(40, 'm'));
    for (const char* text : {"a", "\xC3\xA8\xC3\xA8", "iiiiiiiiiiii"}) pool.Intern(text);
    for (int i = 0; i < 20000; ++i) pool.Intern("zeta" + std::to_string(i));
    const auto sorted = [&](std::vector<contaparole::TWordEntry> entries) {
      std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        return contaparole::CompareTexts(pool.View(a.text), pool.View(b.text)) < 0;
      });
      return entries;
    };
    std::vector<contaparole::TWordEntry> all, gap;
    for (contaparole::TTextId id = 1; id < pool.Size(); ++id) {
      all.push_back({id, 1});
      if (id != widestId) gap.push_back({id, 1});
    }
    all = sorted(all);
    gap = sorted(gap);
    const contaparole::TWidestPreview preview(box_->TextFont());
    contaparole::TTextWidths widths(pool, box_->TextFont());
    const contaparole::TParallelFor serial = contaparole::SerialFor();
    const auto widestOf = [&](const std::vector<contaparole::TWordEntry>& some) {
      std::int64_t most = 0;
      for (const auto& e : some) most = std::max(most, widths.Width(e));
      return most;
    };
    const auto previewOf = [&](const std::vector<contaparole::TWordEntry>& some) {
      return preview.Of(contaparole::TEntryRun(some.data(), some.size()), pool, serial);
    };
    QCOMPARE(previewOf(all), widths.Width({widestId, 1}));
    QCOMPARE(previewOf(all), widestOf(all));
    QCOMPARE(previewOf(gap), widestOf(gap));
    QVERIFY(previewOf(gap) < previewOf(all));
    // Count entries of one run of ids: their prefixes count too.
    std::vector<contaparole::TWordEntry> counted = all;
    for (auto& e : counted) e.number = e.text % 1000 + 1;
    QCOMPARE(previewOf(counted), widestOf(counted));
    QVERIFY(previewOf(counted) > previewOf(all));
    // Previews of one font answer alike; of another, not.
    QFont other = box_->TextFont();
    other.setPointSizeF(other.pointSizeF() * 2);
    QVERIFY(preview.AnswersAs(contaparole::TWidestPreview(box_->TextFont())));
    QVERIFY(!preview.AnswersAs(contaparole::TWidestPreview(contaparole::TTextWidths::TextFont(other))));
  }

  void aLongWordIsPaintedWhereverItIsScrolled() {
    // Two megabytes of letters and a marker at the very end: the characters
    // in sight are found from their advances, wherever the bar stands.
    std::string word(2'000'000, 'i');
    word += "WWWWWWWWWWWWWWWWWWWW";
    list().Add(word);
    QScrollBar* bar = box_->horizontalScrollBar();
    QVERIFY(bar->maximum() > 1'000'000);
    const QRect row = box_->RowRect(0);
    const auto inkIn = [&](const QImage& image) {
      int ink = 0;
      for (int x = 0; x < image.width(); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
          if (qGray(image.pixel(x, y)) < 128) ++ink;
      return ink;
    };
    bar->setValue(bar->maximum());
    const int atTheEnd = inkIn(box_->viewport()->grab().toImage());
    bar->setValue(bar->maximum() / 2);
    const int inTheMiddle = inkIn(box_->viewport()->grab().toImage());
    QVERIFY(inTheMiddle > 0);          // thin i's
    QVERIFY(atTheEnd > inTheMiddle);  // the wide W's
  }

  void widthsAreWhereQtLaysOutTheWholeText() {
    // A count entry of every pair of letters (some fonts kern them) and
    // multibyte letters, longer than the checkpoint step: its width and where
    // each slice starts are where Qt's own layout of the whole text, in the
    // box's font, puts them.
    TWordList& right = form_->List_Conta_Parole_Ripetute;
    std::string word;
    for (char a = 'a'; a <= 'z'; ++a)
      for (char b = 'a'; b <= 'z'; ++b) word += {a, b};
    while (word.size() < 20'000) word += "àbéò";
    right.Add("[ 003 ] " + word);
    const contaparole::TWordEntry& entry = right.EntryAt(0);
    const QString text = QString::fromStdString(right.Items(0));
    const QFont font = form_->ListBox_Conta_Parole_Ripetute->TextFont();
    QTextLayout layout(text, font);
    QTextOption noWrap;
    noWrap.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(noWrap);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QCOMPARE(line.textLength(), text.size());
    const auto startOf = [&](qsizetype i) { return line.cursorToX(static_cast<int>(i)); };

    contaparole::TTextWidths widths(*form_->Pool, form_->ListBox_Conta_Parole_Ripetute->font());
    constexpr double unit = contaparole::TTextWidths::kUnitsPerPixel;
    QCOMPARE(widths.Width(entry) / unit, line.naturalTextWidth());
    const double whole = line.naturalTextWidth();
    for (const double left : {-5.0, 0.0, 30.0, startOf(9) + 0.5, whole / 2, whole - 3}) {
      const double rightEdge = left + 200;
      const auto slice = widths.Slice(right, entry, std::llround(left * unit), std::llround(rightEdge * unit));
      // From the character that reaches past `left` to the last that starts before the edge.
      qsizetype from = 0;
      while (from + 1 < text.size() && startOf(from + 1) <= left) ++from;
      qsizetype end = from;
      while (end < text.size() && startOf(end) < rightEdge) ++end;
      QCOMPARE(slice.x / unit, startOf(from));
      QCOMPARE(slice.text, text.mid(from, end - from));
    }
  }

  void longTextsArePaintedAsQtDrawsTheWholeText() {
    // Wherever the bar stands, the row shows what drawing the whole text
    // would show there: the letters do not jump as the box scrolls, and at
    // the right end the last letter is in sight.
    list().Add(std::string(300, 'a') + "W");
    form_->B_Cancella_elemento->setFocus();  // no focus frame over the row
    QScrollBar* bar = box_->horizontalScrollBar();
    const QFont font = box_->TextFont();
    const QFontMetricsF metrics(font);
    const QString text = QString(300, QLatin1Char('a')) + QLatin1Char('W');
    const QRect row = box_->RowRect(0);
    // Ink per column of the row: independent of where the baseline lies.
    const auto inkByColumn = [&](const QImage& image) {
      std::vector<int> ink(image.width());
      for (int x = 0; x < image.width(); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y) ink[x] += 255 - qGray(image.pixel(x, y));
      return ink;
    };
    const QImage empty = box_->viewport()->grab().toImage();
    // Where the text starts at bar value 0.
    int textStart = 0;
    while (textStart < empty.width() && inkByColumn(empty)[textStart] == 0) ++textStart;
    const int margin = textStart - static_cast<int>(metrics.leftBearing(QLatin1Char('a')));
    QVERIFY(bar->maximum() >= metrics.horizontalAdvance(text) + 2 * margin - box_->viewport()->width());
    for (const int value : {0, 1, 2, bar->maximum() / 3, bar->maximum() / 3 + 1, bar->maximum() - 1, bar->maximum()}) {
      bar->setValue(value);
      const QImage shot = box_->viewport()->grab().toImage();
      QImage expected(shot.size(), shot.format());
      expected.fill(box_->palette().color(QPalette::Base));
      QPainter painter(&expected);
      painter.setFont(font);
      painter.setPen(box_->palette().color(QPalette::Text));
      painter.drawText(QPointF(margin - value, row.top() + QFontMetrics(font).ascent()), text);
      painter.end();
      QCOMPARE(inkByColumn(shot), inkByColumn(expected));
    }
    // At the right end the W, the last letter, is in sight whole.
    const std::vector<int> ink = inkByColumn(box_->viewport()->grab().toImage());
    const int lastInk = static_cast<int>(std::find_if(ink.rbegin(), ink.rend(), [](int i) { return i > 0; }).base() - ink.begin());
    QVERIFY(lastInk <= box_->viewport()->width() - margin + 1);
    QVERIFY(lastInk > box_->viewport()->width() - margin - metrics.horizontalAdvance(QLatin1Char('W')) / 2);
  }

  void eachFontHasWidthsOfItsOwn() {
    // One box's font changes: the others go on measuring in their own.
    const std::string word(100, 'm');
    auto* middle = form_->ListBox_Parole_Ripetute;
    const auto widthIn = [](const TWordListBox* box, const std::string& text) {
      return static_cast<std::int64_t>(std::ceil(QFontMetricsF(box->TextFont()).horizontalAdvance(QString::fromStdString(text))));
    };
    list().Add(word);
    middle->List().Add(word);
    QCOMPARE(box_->WidestText(), middle->WidestText());
    QFont big = box_->font();
    big.setPixelSize(3 * QFontInfo(big).pixelSize());
    box_->setFont(big);
    QCOMPARE(box_->WidestText(), widthIn(box_, word));
    QVERIFY(box_->WidestText() > 2 * middle->WidestText());
    const std::string wider = word + "mm";
    middle->List().Add(wider);
    QCOMPARE(middle->WidestText(), widthIn(middle, wider));
    list().Add(wider);
    QCOMPARE(box_->WidestText(), widthIn(box_, wider));
  }

  void rowsWiderThanTheBarStayHighlighted() {
    // A font so large that a row of letters is wider than 2^31 pixels: the
    // bar stops at its limit, and the selected row is highlighted wherever
    // it stands.
    QFont huge = box_->font();
    huge.setPixelSize(4000);
    box_->setFont(huge);
    const double advance = QFontMetricsF(box_->TextFont()).horizontalAdvance(QLatin1Char('m'));
    list().Add(std::string(static_cast<std::size_t>(3e9 / advance), 'm'));
    list().SetItemIndex(0);
    form_->B_Cancella_elemento->setFocus();
    QVERIFY(box_->WidestText() > INT_MAX);
    QScrollBar* bar = box_->horizontalScrollBar();
    QCOMPARE(bar->maximum(), INT_MAX);
    const QColor highlight = box_->palette().color(QPalette::Active, QPalette::Highlight);
    for (const int value : {0, INT_MAX / 2 + 7, INT_MAX - 1000, INT_MAX}) {
      bar->setValue(value);
      const QImage shot = box_->viewport()->grab().toImage();
      const QRect row = box_->RowRect(0).intersected(box_->viewport()->rect());
      QVERIFY(!row.isEmpty());
      // Above the letters the row is all highlight.
      int highlighted = 0;
      for (int x = 0; x < shot.width(); ++x)
        if (shot.pixel(x, 2) == highlight.rgb()) ++highlighted;
      QVERIFY2(highlighted > shot.width() / 4, qPrintable(QStringLiteral("at %1: %2").arg(value).arg(highlighted)));
    }
  }

  void leftAndRightScrollSideways() {
    list().Add(std::string(300, 'm'));
    list().SetItemIndex(0);
    box_->setFocus();
    QScrollBar* bar = box_->horizontalScrollBar();
    const int step = bar->singleStep();
    QTest::keyClick(box_, Qt::Key_Right);
    QTest::keyClick(box_, Qt::Key_Right);
    QCOMPARE(bar->value(), 2 * step);
    QTest::keyClick(box_, Qt::Key_Left);
    QCOMPARE(bar->value(), step);
    // A keyboard alone reads to the end of the longest word.
    for (int i = 0; i <= bar->maximum() / step; ++i) QTest::keyClick(box_, Qt::Key_Right);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(list().ItemIndex(), 0);
    QCOMPARE(clicks_->count(), 0);
  }

  void rowsArePaintedAsQtsOwnListViewInEveryStyle_data() {
    QTest::addColumn<QString>("styleName");
    QTest::addColumn<bool>("dark");
    for (const QString& name : QStyleFactory::keys()) {
      QTest::addRow("%s light", qPrintable(name)) << name << false;
      QTest::addRow("%s dark", qPrintable(name)) << name << true;
    }
  }
  void rowsArePaintedAsQtsOwnListViewInEveryStyle() {
    // The selected row is highlighted from edge to edge with its text in the
    // highlighted text's colour; the focus shows as on a row of Qt's own list
    // view: beyond the text, the rows are painted alike, with and without the
    // focus, with and without a selection.
    QFETCH(QString, styleName);
    QFETCH(bool, dark);
    const std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
    QPalette palette = style->standardPalette();
    if (dark) {
      for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, QColor(30, 30, 30));
        palette.setColor(group, QPalette::Window, QColor(53, 53, 53));
        palette.setColor(group, QPalette::Text, QColor(230, 230, 230));
        palette.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
        palette.setColor(group, QPalette::HighlightedText, QColor(20, 20, 20));
      }
    }
    QStringListModel model({"asa", "casa", "mare"});
    QListView reference(box_->parentWidget());
    reference.setModel(&model);
    for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(box_), static_cast<QAbstractScrollArea*>(&reference)}) {
      view->setStyle(style.get());
      view->setPalette(palette);
    }
    reference.setGeometry(box_->geometry().translated(0, box_->height() + 10));
    reference.show();
    for (const QString& word : model.stringList()) list().Add(word.toStdString());
    const int textEnd = QFontMetrics(box_->font()).horizontalAdvance(QStringLiteral("casa")) + 8;
    const auto focusOn = [&](QWidget* widget) {
      widget->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY(widget->hasFocus());
    };
    // Beyond the text, row by row, the same pixels as Qt's own list view.
    const auto compareRows = [&](const QImage& shot, bool focused) {
      const QImage expected = reference.viewport()->grab().toImage();
      QCOMPARE(shot.size(), expected.size());
      for (int y = 0; y < 3 * box_->RowHeight(); ++y)
        for (int x = textEnd; x < shot.width(); ++x)
          QVERIFY2(shot.pixel(x, y) == expected.pixel(x, y),
                   qPrintable(QStringLiteral("focused %1 at %2,%3").arg(focused).arg(x).arg(y)));
    };

    // Nothing selected: the focus shows on the first row, where Down goes.
    focusOn(box_);
    const QImage unselected = box_->viewport()->grab().toImage();
    focusOn(&reference);
    compareRows(unselected, true);
    if (QTest::currentTestFailed()) return;

    list().SetItemIndex(1);
    reference.setCurrentIndex(model.index(1));
    const QRect row = box_->RowRect(1);
    QCOMPARE(reference.visualRect(model.index(1)).topLeft(), row.topLeft());
    QCOMPARE(reference.visualRect(model.index(1)).height(), row.height());
    const QColor highlight = box_->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor highlightedText = box_->palette().color(QPalette::Active, QPalette::HighlightedText);
    const auto distance = [](QRgb a, const QColor& b) {
      return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
    };
    for (const bool focused : {true, false}) {
      if (focused)
        focusOn(box_);
      else
        form_->B_Cancella_elemento->setFocus();
      const QImage shot = box_->viewport()->grab().toImage();
      // The highlight runs across the row, beyond the text.
      const int middle = row.center().y();
      for (const int x : {textEnd, (textEnd + shot.width()) / 2, shot.width() - 6})
        QVERIFY2(distance(shot.pixel(x, middle), highlight) < 40, qPrintable(QStringLiteral("x %1").arg(x)));
      // The text's pixels: nearer the highlighted text's colour than the highlight's.
      int ink = 0;
      for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = 0; x < textEnd; ++x)
          if (distance(shot.pixel(x, y), highlightedText) < distance(shot.pixel(x, y), highlight)) ++ink;
      QVERIFY2(ink > 20, qPrintable(QStringLiteral("ink %1").arg(ink)));
      if (focused) focusOn(&reference);
      compareRows(shot, focused);
      if (QTest::currentTestFailed()) return;
    }
  }

  void assistiveTechnologyReadsRowsWithoutWalkingThem() {
    for (const char* word : {"sole", "casa", "ape", "mare", "cane"}) list().Add(word);
    list().SetItemIndex(3);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box_);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Table);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Parole singole"));
    QCOMPARE(iface->childCount(), 5);
    QStringList texts;
    for (int i = 0; i < iface->childCount(); ++i) {
      QAccessibleInterface* row = iface->child(i);
      QCOMPARE(row->role(), QAccessible::ListItem);
      QCOMPARE(row->state().selected, i == 3);
      QCOMPARE(iface->indexOfChild(row), i);
      QCOMPARE(row->parent(), iface);
      texts << row->text(QAccessible::Name);
    }
    QCOMPARE(texts, (QStringList{"ape", "cane", "casa", "mare", "sole"}));
    QVERIFY(iface->child(5) == nullptr);
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->selectedRows(), QList<int>{3});
    QCOMPARE(table->rowCount(), 5);

    // A change of rows makes the old row interfaces stale.
    QAccessibleInterface* first = iface->child(0);
    QVERIFY(first->isValid());
    list().Add("zebra");
    QVERIFY(!first->isValid());
    QCOMPARE(iface->child(5)->text(QAccessible::Name), QStringLiteral("zebra"));
  }

  void rowsAskedForAreNotKeptForever() {
    fill(3000);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box_);
    const QAccessible::Id firstId = QAccessible::uniqueId(iface->child(0));
    QVERIFY(QAccessible::accessibleInterface(firstId));
    for (int i = 1; i < 3000; ++i) QVERIFY(iface->child(i));
    QCOMPARE(QAccessible::accessibleInterface(firstId), nullptr);
    QCOMPARE(iface->child(2999)->text(QAccessible::Name), QStringLiteral("parola2999"));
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
    form_ = std::make_unique<TTestForm>();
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

    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->RowRect(0).center());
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
    return box_->RowRect(row).center();
  }
  bool inSight(int row) const { return box_->viewport()->rect().contains(box_->RowRect(row)); }

  std::unique_ptr<TTestForm> form_;
  TWordListBox* box_ = nullptr;
  std::unique_ptr<QSignalSpy> clicks_;
};

CONTAPAROLE_GUI_TEST_MAIN(WordListBoxTest)
#include "tst_word_list_box.moc"
