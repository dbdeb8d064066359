// Form1 as it opens: members, menu, tab order, first focus and icon.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "form1.h"
#include "gui_test_main.h"
#include "word_list_box.h"

using contaparole::TForm1;

// Checks a freshly built main window against fixed values: sizes, captions, menu entries, the
// focus order and the icon files. Qt Test calls init before and cleanup after every test function
// and every data row, so each gets its own form, and a command triggered or a button enabled in
// one cannot show in the next. A slot ending in _data fills a table, and the slot of the same name
// runs once per row, fetching the columns by name. The pixel values are those for 96 dpi.
class FormTest : public QObject {
  Q_OBJECT

 private slots:
  // The tests that send keys or read QApplication::focusWidget() need an active window, since that
  // call returns null without one. When the QVERIFY here fails, Qt Test skips the test function
  // instead of running it on a window that is not ready.
  void init() {
    form_ = std::make_unique<TTestForm>();
    QVERIFY(ShowActive(form_.get()));
  }
  // Destroys the form before the next init; otherwise make_unique would build the new form while
  // the old one still existed.
  void cleanup() { form_.reset(); }

  void window() {
    QCOMPARE(form_->objectName(), QStringLiteral("Form1"));
    QCOMPARE(form_->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(form_->size(), QSize(717, 296));
    QCOMPARE(form_->menuBar()->geometry(), QRect(0, 0, 717, 20));
    // The menu bar takes 20 of the window's 296 pixels, which leaves 276 for the central widget.
    QCOMPARE(form_->centralWidget()->geometry(), QRect(0, 20, 717, 276));
  }

  void labels_data() {
    QTest::addColumn<QString>("name");
    // Places are relative to the central widget, so a label at y 0 starts right below the menu
    // bar.
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QString>("text");
    QTest::newRow("Lab_N_Parole_Caricate") << "Lab_N_Parole_Caricate" << QPoint(120, 0) << "Numero parole iniziali: 0";
    // This text differs from the one the clear command writes, "cancellate" being one letter
    // longer than "eliminate"; labelGrowsToTheRightWithItsText relies on that difference.
    QTest::newRow("Lab_Parole_Cancellate") << "Lab_Parole_Cancellate" << QPoint(120, 16) << "Numero parole eliminate: 0";
    QTest::newRow("Lab_Parole_residue") << "Lab_Parole_residue" << QPoint(120, 32) << "Numero parole residue: 0";
    QTest::newRow("Label4") << "Label4" << QPoint(320, 0) << "File originale";
    QTest::newRow("Label3") << "Label3" << QPoint(320, 32) << "Elemento selezionato N.: ";
    QTest::newRow("Label1") << "Label1" << QPoint(521, 0) << "Numero / Parola ripetuta";
    QTest::newRow("Label5") << "Label5" << QPoint(520, 32) << "Elemento selezionato N.: ";
    QTest::newRow("Label2") << "Label2" << QPoint(8, 240) << "Elemento n. :";
  }
  void labels() {
    QFETCH(QString, name);
    QFETCH(QPoint, place);
    QFETCH(QString, text);
    auto* label = form_->centralWidget()->findChild<QLabel*>(name);
    // A renamed or missing label fails here, before the pointer is used.
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->pos(), place);
    QCOMPARE(label->size(), label->sizeHint());  // sized to its text
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    QVERIFY(!label->autoFillBackground());
  }

  void labelGrowsToTheRightWithItsText() {
    QLabel* label = form_->Lab_Parole_Cancellate;
    const QRect before = label->geometry();
    form_->MenuItem4->trigger();  // "Numero parole cancellate: 0"
    // Runs the event loop until the text changes, so the command may finish after trigger() has
    // returned.
    QTRY_COMPARE(label->text(), QStringLiteral("Numero parole cancellate: 0"));
    QCOMPARE(label->pos(), before.topLeft());
    QCOMPARE(label->size(), label->sizeHint());
    QVERIFY(label->width() > before.width());
  }

  void buttons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("B_Cancella_elemento") << "B_Cancella_elemento" << QRect(8, 56, 104, 25) << "Cancella elemento" << true;
    QTest::newRow("B_Elimina_doppioni") << "B_Elimina_doppioni" << QRect(9, 96, 104, 28) << "Elimina doppioni" << true;
    // Disabled until something enables it; firstFocusAndTabOrder counts on this state for its
    // first round.
    QTest::newRow("B_Conta_ripetizioni") << "B_Conta_ripetizioni" << QRect(9, 136, 105, 28) << "Conta ripetizioni" << false;
  }
  void buttons() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    auto* button = form_->centralWidget()->findChild<QPushButton*>(name);
    QVERIFY(button);
    QCOMPARE(button->geometry(), geometry);
    QCOMPARE(button->text(), text);
    QCOMPARE(button->isEnabled(), enabled);
  }

  void listBoxes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("accessibleName");
    QTest::newRow("List_Parole_Singole") << "List_Parole_Singole" << QRect(120, 57, 192, 204) << "Parole singole";
    // The middle and right boxes are announced with the captions that stand above them, those of
    // Label4 and Label1.
    QTest::newRow("List_Parole_Ripetute") << "List_Parole_Ripetute" << QRect(320, 57, 192, 206) << "File originale";
    QTest::newRow("List_Conta_Parole_Ripetute") << "List_Conta_Parole_Ripetute" << QRect(520, 58, 192, 205) << "Numero / Parola ripetuta";
  }
  void listBoxes() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, accessibleName);
    auto* box = form_->centralWidget()->findChild<contaparole::TWordListBox*>(name);
    QVERIFY(box);
    QCOMPARE(box->geometry(), geometry);
    QCOMPARE(box->accessibleName(), accessibleName);
    QCOMPARE(box->List().Count(), 0);
    // An index of -1 means that no item is selected.
    QCOMPARE(box->List().ItemIndex(), -1);
  }

  void menu() {
    QMenuBar* bar = form_->menuBar();
    QCOMPARE(bar->objectName(), QStringLiteral("MainMenu1"));
    // A native menu bar may be drawn outside the window by the desktop, and then neither its
    // geometry nor the key presses below would apply.
    QVERIFY(!bar->isNativeMenuBar());
    const QList<QAction*> menus = bar->actions();
    QCOMPARE(menus.size(), 2);
    const QStringList expected[] = {{"File", "Apri"}, {"Modifica", "Cancella ListBox"}};
    const char* names[][2] = {{"MenuItem1", "MenuItem2"}, {"MenuItem3", "MenuItem4"}};
    for (int m = 0; m < 2; ++m) {
      QMenu* menu = menus[m]->menu();
      QVERIFY(menu);
      QCOMPARE(menu->objectName(), QString::fromLatin1(names[m][0]));
      QCOMPARE(menu->title(), expected[m][0]);  // no '&': no access key
      QCOMPARE(menu->actions().size(), 1);
      QAction* item = menu->actions().constFirst();
      QCOMPARE(item->objectName(), QString::fromLatin1(names[m][1]));
      QCOMPARE(item->text(), expected[m][1]);
      QVERIFY(item->shortcuts().isEmpty());
    }
    // F10 enters the menu bar from the keyboard, as Alt does: "File"
    // highlighted, the bar with the keyboard; Down opens it at "Apri", and
    // Esc twice gives the focus back where it was.
    QWidget* focused = QApplication::focusWidget();
    // Each key goes to the widget that has the keyboard at that moment: the focused box, then the
    // bar, then the open menu, then the bar again.
    QTest::keyClick(focused, Qt::Key_F10);
    QCOMPARE(bar->activeAction(), form_->MenuItem1->menuAction());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar));
    QVERIFY(!form_->MenuItem1->isVisible());
    QTest::keyClick(bar, Qt::Key_Down);
    QTRY_VERIFY(form_->MenuItem1->isVisible());
    QCOMPARE(form_->MenuItem1->activeAction(), form_->MenuItem2);
    QTest::keyClick(form_->MenuItem1, Qt::Key_Escape);
    QTRY_VERIFY(!form_->MenuItem1->isVisible());
    QTest::keyClick(bar, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), focused);
  }

  void firstFocusAndTabOrder() {
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form_->ListBox_Parole_Singole));
    // Disabled, the count button is skipped.
    const QStringList whileDisabled = {"B_Cancella_elemento", "B_Elimina_doppioni",
                                       "List_Parole_Ripetute", "List_Conta_Parole_Ripetute",
                                       "List_Parole_Singole"};
    // Five presses go once round and end on the left list box, where the next round has to start.
    for (const QString& next : whileDisabled) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
    form_->B_Conta_ripetizioni->setEnabled(true);
    const QStringList whileEnabled = {"B_Cancella_elemento", "B_Elimina_doppioni",
                                      "List_Parole_Ripetute", "List_Conta_Parole_Ripetute",
                                      "B_Conta_ripetizioni", "List_Parole_Singole"};
    for (const QString& next : whileEnabled) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
  }

  // The icon theme's sizes, each a grey picture on a transparent ground.
  void iconInEverySize_data() {
    QTest::addColumn<int>("size");
    for (int size : {16, 24, 32, 48, 64, 128, 256}) QTest::addRow("%d", size) << size;
  }
  void iconInEverySize() {
    QFETCH(int, size);
    // Asks for the exact size, because an icon would otherwise scale another picture to fit.
    QVERIFY(form_->windowIcon().availableSizes().contains(QSize(size, size)));
    QFile file(QStringLiteral(":/contaparole/icons/%1.png").arg(size));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    // IHDR: bit depth 8 and colour type 6, red, green, blue and alpha.
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    // Read from the file's own bytes, since a decoded image may have another pixel format. After
    // the 8-byte signature, the 4-byte length, the name IHDR and two 4-byte dimensions, the bit
    // depth is byte 24 and the colour type byte 25.
    QCOMPARE(int(png[24]), 8);
    QCOMPARE(int(png[25]), 6);
    const QImage image = QImage::fromData(png);
    QCOMPARE(image.size(), QSize(size, size));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);  // a corner outside the sheet
    QSet<int> greys;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const QRgb pixel = image.pixel(x, y);
        // A fully transparent pixel shows no colour, so its channels may hold anything.
        if (qAlpha(pixel) == 0) continue;
        QVERIFY(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel));
        // Half-transparent edge pixels must be grey too but are not counted: grey 90 at alpha 128
        // passes the check above and adds nothing to the set.
        if (qAlpha(pixel) == 255) greys.insert(qRed(pixel));
      }
    // At least three different opaque greys are needed; a plain sheet with a one-colour outline
    // gives two and fails.
    QVERIFY(greys.size() > 2);  // a picture, not a blank square
  }

 private:
  // Owns the window and its child widgets, so pointers taken from it are valid only until cleanup.
  std::unique_ptr<TTestForm> form_;
};

CONTAPAROLE_GUI_TEST_MAIN(FormTest)
#include "tst_form.moc"
