// The window's geometry on a real X window, measured with xwininfo.  The
// program runs once per screen set-up; the environment tells what to expect:
// CONTAPAROLE_EXPECTED_DPI (96, 144 or 192) and CONTAPAROLE_EXPECTED_POSITION
// ("x,y" where the area below the title bar must open).
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include "display_scaling.h"
#include "form1.h"
#include "gui_test_main.h"
#include "word_list_box.h"

using contaparole::TDisplayScaling;
using contaparole::TForm1;

namespace {

QRect XWindowGeometry(WId window) {
  QProcess xwininfo;
  xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
  if (!xwininfo.waitForFinished(10000) || xwininfo.exitCode() != 0) return {};
  const QString out = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
  const auto field = [&](const char* name) {
    const QRegularExpression pattern(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
    return pattern.match(out).captured(1).toInt();
  };
  return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
          field("Height")};
}

struct Expected {
  QSize window;
  int menuBar;
  QRect leftList;
  QRect cancelButton;
  QPoint label2;
};

}  // namespace

class DisplayScalingTest : public QObject {
  Q_OBJECT

 private slots:
  void roundsHalvesToEven_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("scaled");
    QTest::newRow("96 dpi keeps lengths") << 717 << 96.0 << 717;
    QTest::newRow("1072.5 down to even") << 715 << 144.0 << 1072;
    QTest::newRow("1075.5 up to even") << 717 << 144.0 << 1076;
    QTest::newRow("85.5 up to even") << 57 << 144.0 << 86;
    QTest::newRow("307.5 up to even") << 205 << 144.0 << 308;
    QTest::newRow("no half") << 204 << 144.0 << 306;
    QTest::newRow("120 dpi") << 15 << 120.0 << 19;  // 18.75
  }
  void roundsHalvesToEven() {
    QFETCH(int, length);
    QFETCH(double, dpi);
    QFETCH(int, scaled);
    QCOMPARE(TDisplayScaling(dpi).Scale(length), scaled);
  }

  void realWindow() {
    const int dpi = qEnvironmentVariableIntValue("CONTAPAROLE_EXPECTED_DPI");
    const QStringList position =
        qEnvironmentVariable("CONTAPAROLE_EXPECTED_POSITION").split(QLatin1Char(','));
    if (dpi == 0 || position.size() != 2) QSKIP("run by ctest with the expected screen set-up");
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), double(dpi));

    const Expected expected =
        dpi == 192   ? Expected{{1434, 592}, 40, {240, 114, 384, 408}, {16, 112, 208, 50}, {16, 480}}
        : dpi == 144 ? Expected{{1076, 444}, 30, {180, 86, 288, 306}, {12, 84, 156, 38}, {12, 360}}
                     : Expected{{717, 296}, 20, {120, 57, 192, 204}, {8, 56, 104, 25}, {8, 240}};

    TTestForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect measured = XWindowGeometry(form.winId());
    QCOMPARE(measured.topLeft(), QPoint(position[0].toInt(), position[1].toInt()));
    QCOMPARE(measured.size(), expected.window);
    QCOMPARE(form.menuBar()->height(), expected.menuBar);
    QCOMPARE(form.ListBox_Parole_Singole->geometry(), expected.leftList);
    QCOMPARE(form.B_Cancella_elemento->geometry(), expected.cancelButton);
    // Labels keep the size their text needs at this resolution.
    QCOMPARE(form.Label2->pos(), expected.label2);
    QCOMPARE(form.Label2->size(), form.Label2->sizeHint());
    // Every caption fits inside its button's frame, in the user's font family and size.
    for (const QPushButton* button : {form.B_Cancella_elemento, form.B_Elimina_doppioni, form.B_Conta_ripetizioni}) {
      const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
      QVERIFY2(QFontMetricsF(button->font()).horizontalAdvance(button->text()) <= button->width() - 2 * (frame + 1),
               qPrintable(button->text()));
      QCOMPARE(button->font().family(), form.font().family());
      QCOMPARE(button->font().pointSizeF(), form.font().pointSizeF());
    }
  }

  // The largest numbers a list can count, in every label the commands write:
  // each shows its whole text, in the user's font family and size, without
  // running under a list or into another label or past the window's edge.
  void readoutsOfTheLargestNumbersStayInTheirRoom() {
    using contaparole::TLabel;
    TTestForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const std::pair<TLabel, const char*> longest[] = {
        {TLabel::Lab_N_Parole_Caricate, "Numero parole iniziali:2147483647"},
        {TLabel::Lab_Parole_Cancellate, "Numero parole cancellate: 2147483647"},
        {TLabel::Lab_Parole_residue, "Numero parole residue: 2147483647"},
        {TLabel::Label2, "Elemento n. : 2147483647"},
        {TLabel::Label3, "Elemento selezionato n. : 2147483647"},
        {TLabel::Label5, "Elemento selezionato n. : 2147483647"},
    };
    for (const auto& [label, text] : longest) form.SetCaption(label, text);

    QWidget* client = form.centralWidget();
    const QList<QLabel*> labels = client->findChildren<QLabel*>();
    QList<QWidget*> others(labels.begin(), labels.end());
    for (QWidget* member : client->findChildren<QWidget*>()) {
      if (member->parentWidget() == client && !qobject_cast<QLabel*>(member)) others << member;
    }
    // A label's text box: its rows are 16 px apart and may touch at their edges.
    const auto box = [](QWidget* member) {
      const QRect r = member->geometry();
      return qobject_cast<QLabel*>(member) ? r.adjusted(0, r.height() / 4, 0, -r.height() / 4) : r;
    };
    for (QLabel* label : labels) {
      QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
      QVERIFY2(label->geometry().right() < client->width(), qPrintable(label->text()));
      QCOMPARE(label->font().family(), form.font().family());
      QCOMPARE(label->font().pointSizeF(), form.font().pointSizeF());
      for (QWidget* other : others) {
        if (other != label) {
          QVERIFY2(!box(label).intersects(box(other)),
                   qPrintable(label->text() + QStringLiteral(" / ") + other->objectName()));
        }
      }
    }
    // Short texts are not condensed.
    form.SetCaption(TLabel::Label2, "Elemento n. : 7");
    QCOMPARE(form.Label2->font(), form.font());
  }
};

CONTAPAROLE_GUI_TEST_MAIN(DisplayScalingTest)
#include "tst_display_scaling.moc"
