// The words out of the window: the lists' context menu, "Copia", "Copia
// elenco" and "Salva elenco…", as a user reaches them on the real window.
#include <xcb/xcb.h>

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gui_test_main.h"
#include "list_menu.h"
#include "modal.h"

using contaparole::TListMenu;
using contaparole::TWordListBox;

namespace {

QString Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
}

// Asks the window to close as a window manager does: WM_DELETE_WINDOW.
void CloseAsTheWindowManagerDoes(QWidget* window) {
  // Needs the X11 platform: on another one nativeInterface() returns null and there is no
  // connection to use.
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11->connection();
  // Turns a name into its atom and waits for the server's reply. The 0 lets the server create an
  // atom it does not know yet. xcb allocates the reply with malloc, hence std::free as the
  // deleter; a null reply becomes XCB_ATOM_NONE.
  const auto atom = [&](const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  };
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window->winId());
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  // With an empty event mask the server delivers the event to the client that created the window,
  // which is this program. The close therefore comes back through Qt's event loop some time after
  // this function has returned, unlike a direct call of close().
  xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  // xcb buffers its requests; unflushed, the event could wait here while the test waits for its
  // effect.
  xcb_flush(connection);
}

}  // namespace

// Handlers for the dialogs are registered before the command that opens them and note what they
// saw in locals of the test, which then waits for those. A failed QCOMPARE inside a handler leaves
// the handler, not the test.
class ListExportTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // A close ends a test's window, not the test program.
    QApplication::setQuitOnLastWindowClosed(false);
  }
  // Runs before each data row, so no row sees the lists, the selection or the clipboard of
  // another.
  void init() {
    form_ = std::make_unique<TTestForm>();
    // Out of order, with a duplicate, an accented letter and an empty word. The lists show them
    // sorted: "", casa, casa, mare, perché, so index 1 is the first "casa".
    for (const char* word : {"mare", "casa", "perché", "casa", ""}) {
      form_->List_Parole_Singole.Add(word);
      form_->List_Parole_Ripetute.Add(word);
    }
    for (const char* entry : {"[ 002 ] casa", "[ 001 ] mare"}) form_->List_Conta_Parole_Ripetute.Add(entry);
    QVERIFY(ShowActive(form_.get()));
    // A known text, by which a stopped copy can be seen to have left the clipboard alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("prima"));
  }
  void cleanup() { form_.reset(); }

  // The right button, the Menu key (a context menu event from the keyboard)
  // and Shift+F10 open the same three items; "Copia" only with an item
  // selected; from the keyboard at the selected row, its first item current.
  void theMenuOpensOnEveryListWithItsThreeItems_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("selected");
    // Three lists, three ways to open and two states of the selection give 18 rows.
    for (int list = 0; list < 3; ++list)
      for (const char* how : {"right button", "Menu key", "Shift+F10"})
        for (bool selected : {false, true})
          QTest::addRow("%d, %s, %s", list, how, selected ? "selected" : "none selected") << list << how << selected;
  }
  void theMenuOpensOnEveryListWithItsThreeItems() {
    QFETCH(int, list);
    QFETCH(QString, how);
    QFETCH(bool, selected);
    TWordListBox* box = boxes()[list];
    if (selected) box->List().SetItemIndex(1);
    TListMenu* menu = openMenu(box, how);
    QVERIFY(menu);
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    QCOMPARE(texts, (QStringList{"Copia", "Copia elenco", QString::fromUtf8("Salva elenco…")}));
    QCOMPARE(menu->Copia->isEnabled(), selected);
    QVERIFY(menu->CopiaElenco->isEnabled() && menu->SalvaElenco->isEnabled());
    QCOMPARE(menu->accessibleName(), box->accessibleName());
    if (how == QStringLiteral("right button")) {
      // Opened with the mouse, the menu has no current item.
      QCOMPARE(menu->activeAction(), nullptr);
    } else {
      // With nothing selected "Copia" is disabled, so the first item that can be current is "Copia
      // elenco".
      QCOMPARE(menu->activeAction(), selected ? menu->Copia : menu->CopiaElenco);
      // The menu hangs under the selected row. bottomLeft() is the row's last pixel line: for a
      // row at y 20 with height 16 it is 35, while a menu flush below starts at 36, so an exact
      // match would be too strict.
      const QPoint row = box->viewport()->mapToGlobal(box->RowRect(1).bottomLeft());
      if (selected) QVERIFY(qAbs(menu->pos().y() - row.y()) <= 2);
    }
    // The right button selects nothing.
    QCOMPARE(box->List().ItemIndex(), selected ? 1 : -1);
    QTest::keyClick(menu, Qt::Key_Escape);
    // Escape must really take the popup away before the row ends.
    QTRY_VERIFY(!menu->isVisible());
  }

  void copiaAndCopiaElencoPutTheWordsOnTheClipboard_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("all");
    // An item is followed by a newline, the last one too. The empty word sorts first, so the text
    // begins with a bare newline: five words, five newlines.
    const QString words = QString::fromUtf8("\ncasa\ncasa\nmare\nperché\n");
    QTest::newRow("left") << 0 << "casa" << words;
    QTest::newRow("middle") << 1 << "casa" << words;
    QTest::newRow("right") << 2 << "[ 002 ] casa" << "[ 001 ] mare\n[ 002 ] casa\n";
  }
  void copiaAndCopiaElencoPutTheWordsOnTheClipboard() {
    QFETCH(int, list);
    QFETCH(QString, selected);
    QFETCH(QString, all);
    TWordListBox* box = boxes()[list];
    box->List().SetItemIndex(1);
    choose(box, &TListMenu::Copia);
    // "Copia" gives the item alone, with no newline after it.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), selected);

    choose(box, &TListMenu::CopiaElenco);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), all);
    // As UTF-8 too, which is what other programs ask for.
    QCOMPARE(QString::fromUtf8(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain;charset=utf-8"))),
             all);
    // Neither the commands nor the right clicks that opened their menus moved the selection.
    QCOMPARE(box->List().ItemIndex(), 1);
  }

  // Saved from the left or the middle list, the words load back the same.
  void salvaElencoWritesAFileThatLoadsBack_data() {
    QTest::addColumn<int>("list");
    QTest::newRow("left") << 0;
    QTest::newRow("middle") << 1;
  }
  void salvaElencoWritesAFileThatLoadsBack() {
    QFETCH(int, list);
    TWordListBox* box = boxes()[list];
    // Taken before the save, to compare with what a second window loads.
    const QStringList items = ItemsOf(box);
    const QString path = dir_.filePath(QStringLiteral("elenco %1.txt").arg(list));
    bool dialogSeen = false;
    WhenModalShows<QFileDialog>([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      dialogSeen = true;
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Salva elenco"));
      QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
      ChooseInDialog(dialog, path);
    });
    choose(box, &TListMenu::SalvaElenco);
    // Without dialogSeen this would pass at once if the dialog had not come up yet, as no modal
    // widget is active then either.
    QTRY_VERIFY(dialogSeen && !QApplication::activeModalWidget());
    QTRY_COMPARE(Contents(path), QString::fromUtf8("\ncasa\ncasa\nmare\nperché\n"));

    // A fresh window, whose lists do not hold the words already. The blank first line of the file
    // must come back as the empty word, or the count would be one short.
    TTestForm again;
    QVERIFY(ShowActive(&again));
    again.OpenFiles({path});
    QTRY_COMPARE(again.List_Parole_Ripetute.Count(), items.size());
    QCOMPARE(ItemsOf(again.ListBox_Parole_Ripetute), items);
  }

  // The dialog asks before a file is replaced; "No" keeps the dialog up,
  // "Sì" replaces the file.  The dialog then starts at the file saved.
  void salvaElencoAsksBeforeReplacing() {
    const QString path = dir_.filePath(QStringLiteral("esiste.txt"));
    writeFile(path, "vecchio\n");
    QStringList questions;
    bool keptOnNo = false;
    WhenModalShows<QFileDialog>([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      name->setText(path);
      // Registers the reply to the question, then presses Return in the name field to provoke it.
      // The field keeps its text after "No", so the second call asks about the same file.
      const auto answer = [&](const char* button) {
        // The button's text is captured by value because it is a parameter of answer and ends with
        // that call; the rest belongs to scopes further out.
        WhenModalShows<QMessageBox>([&, button](QWidget* question) {
          auto* box = qobject_cast<QMessageBox*>(question);
          questions << box->text();
          // With "No" as the default, a hasty Return does not replace the file.
          QCOMPARE(box->defaultButton()->text(), QStringLiteral("No"));
          for (QAbstractButton* b : box->buttons())
            if (b->text() == QString::fromUtf8(button)) QTest::mouseClick(b, Qt::LeftButton);
        }, dialog);
        QTest::keyClick(name, Qt::Key_Return);
      };
      answer("No");
      // Has to be read between the two answers: after "Sì" both the dialog and the old contents
      // are gone.
      keptOnNo = dialog->isVisible() && Contents(path) == QStringLiteral("vecchio\n");
      answer("Sì");
    });
    choose(form_->ListBox_Conta_Parole_Ripetute, &TListMenu::SalvaElenco);
    QTRY_COMPARE(Contents(path), QStringLiteral("[ 001 ] mare\n[ 002 ] casa\n"));
    QVERIFY(keptOnNo);
    // One question for "No" and the same one again for "Sì".
    QCOMPARE(questions, QStringList(2, QString::fromUtf8("«esiste.txt» esiste già.\nSostituirlo?")));

    bool startsThere = false, seen = false;
    WhenModalShows<QFileDialog>([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      seen = true;
      // Comparing QDir objects compares the directories, not how their paths are spelled. The name
      // field must hold the full path.
      startsThere = QDir(dialog->directory()) == QDir(dir_.path()) &&
                    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text() == path;
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    choose(form_->ListBox_Parole_Singole, &TListMenu::SalvaElenco);
    QTRY_VERIFY(seen && !QApplication::activeModalWidget());
    QVERIFY(startsThere);
    // The left list has other words than the right one, so a save despite Escape would show here.
    QCOMPARE(Contents(path), QStringLiteral("[ 001 ] mare\n[ 002 ] casa\n"));
  }

  // A save that fails goes to the error box, with the loads' texts.
  void aFailedSaveShowsTheErrorBox() {
    // The folder "manca" does not exist, so the file cannot be created; the last check makes sure
    // the save did not create the folder either.
    const QString path = dir_.filePath(QStringLiteral("manca/elenco.txt"));
    QString error;
    WhenModalShows<QFileDialog>([&](QWidget* dialog) {
      // Registered before the path is chosen, since choosing it is what leads to the error box.
      WhenModalShows<QMessageBox>([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        error = box->text();
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QTest::keyClick(box, Qt::Key_Return);
      }, dialog);
      ChooseInDialog(dialog, path);
    });
    choose(form_->ListBox_Parole_Singole, &TListMenu::SalvaElenco);
    QTRY_VERIFY(!error.isEmpty() && !QApplication::activeModalWidget());
    QVERIFY2(error.startsWith(QStringLiteral("Invalid filename.\n\nPress OK")), qPrintable(error));
    QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("manca"))));
  }

  // A list of 400 million items: copying and saving it take long.  The
  // window repaints under the progress box and takes no command; "Annulla"
  // or a close from the window manager stop the work and leave the
  // clipboard and the file as they were, and a close ends the window.
  void aLongCopyOrSaveShowsItsProgressAndStops_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("close");
    QTest::newRow("copy, Annulla") << false << false;
    QTest::newRow("save, Annulla") << true << false;
    QTest::newRow("copy, closed") << false << true;
    QTest::newRow("save, closed") << true << true;
  }
  void aLongCopyOrSaveShowsItsProgressAndStops() {
    QFETCH(bool, save);
    QFETCH(bool, close);
    const contaparole::TTextId word = form_->Pool->Intern("parola");
    // Drops the five words from init(), so that the total in the label is exactly 400000000.
    form_->List_Parole_Ripetute.Clear();
    // One entry with a count stands for all the items, so filling the list is quick. Writing it
    // out is not: "parola" and a newline are 7 bytes, times 400 million about 2.8 GB.
    form_->List_Parole_Ripetute.AddEntries({{word, 400'000'000}});
    const QTemporaryDir here;  // nothing else in it
    const QString path = here.filePath(QStringLiteral("lungo.txt"));
    writeFile(path, "vecchio\n");
    QString label;
    bool refused = false;
    // Runs while the progress box is up. It captures locals by reference, which is sound as long
    // as the test function is still waiting for the work to end.
    const auto duringTheWork = [&](QWidget* modal) {
      auto* box = qobject_cast<QProgressDialog*>(modal);
      label = box->labelText();
      // The window repaints meanwhile...
      int paints = 0;
      TPaintCounter counter(paints);
      form_->centralWidget()->installEventFilter(&counter);
      // update() merely schedules a repaint; the paint event arrives if the event loop runs during
      // the work.
      form_->centralWidget()->update();
      QTRY_VERIFY(paints > 0);
      form_->centralWidget()->removeEventFilter(&counter);
      // ...but no command runs, not even one pressed by assistive technology.
      QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(form_->MenuItem3);
      // A modal box blocks mouse and keyboard input to the window, but an accessibility action
      // reaches the menu item without passing through either, so the command itself has to refuse.
      menu->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      // A command that must not run gives nothing to wait for, so it gets a fixed time in which to
      // show itself.
      QTest::qWait(100);
      refused = form_->List_Parole_Singole.Count() == 5 && QApplication::activeModalWidget() == box;
      if (close)
        CloseAsTheWindowManagerDoes(form_.get());
      else
        QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);  // "Annulla"
    };
    if (save) {
      WhenModalShows<QFileDialog>([&](QWidget* dialog) {
        // Both later boxes are prepared before Return is pressed: first the question about the
        // existing file, then the progress box.
        WhenModalShows<QMessageBox>([&](QWidget* question) {
          for (QAbstractButton* button : qobject_cast<QMessageBox*>(question)->buttons())
            if (button->text() == QString::fromUtf8("Sì")) QTest::mouseClick(button, Qt::LeftButton);
        }, dialog);
        WhenModalShows<QProgressDialog>(duringTheWork, dialog);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
      });
    } else {
      WhenModalShows<QProgressDialog>(duringTheWork);
    }
    choose(form_->ListBox_Parole_Ripetute, save ? &TListMenu::SalvaElenco : &TListMenu::CopiaElenco);
    // A non-empty label proves that the progress box was seen. The limit is above QTRY_VERIFY's
    // usual 5 seconds because the work is long.
    QTRY_VERIFY_WITH_TIMEOUT(!label.isEmpty() && !QApplication::activeModalWidget(), 20000);
    // Leaves time for a late message box or a late change of the window before the checks below.
    QTest::qWait(100);
    QVERIFY2(label.startsWith(save ? QStringLiteral("lungo.txt\nElementi scritti: ")
                                   : QStringLiteral("File originale\nElementi copiati: ")),
             qPrintable(label));
    QVERIFY(label.endsWith(QStringLiteral(" di 400000000")));
    QVERIFY(refused);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);  // no box after it
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("prima"));
    // Even after "Sì" the old contents must survive a stopped save.
    QCOMPARE(Contents(path), QStringLiteral("vecchio\n"));
    // Hidden files are listed too, so a partly written temporary file left behind would be found.
    QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lungo.txt"});
    QCOMPARE(form_->isVisible(), !close);
    // No busy cursor may outlast the work.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

 private:
  class TPaintCounter : public QObject {
   public:
    explicit TPaintCounter(int& paints) : paints_(paints) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints_;
      // False passes the event on; true would swallow the paint and leave the widget undrawn.
      return false;
    }

   private:
    int& paints_;
  };

  // The order gives the data rows their list numbers: 0 left, 1 middle, 2 right.
  std::array<TWordListBox*, 3> boxes() const {
    return {form_->ListBox_Parole_Singole, form_->ListBox_Parole_Ripetute, form_->ListBox_Conta_Parole_Ripetute};
  }

  // Opens a box's context menu as a user does: `how` is "right button",
  // "Menu key" or "Shift+F10".
  TListMenu* openMenu(TWordListBox* box, const QString& how) {
    box->setFocus();
    const QPoint inside = box->viewport()->rect().center();
    if (how == QStringLiteral("right button")) {
      // Sent to the native window rather than to the box, so that Qt's window-level delivery finds
      // the widget and makes the context menu event from the right button.
      QTest::mouseClick(form_->windowHandle(), Qt::RightButton, {}, box->viewport()->mapTo(form_.get(), inside));
    } else if (how == QStringLiteral("Menu key")) {
      // What the X11 platform makes of the Menu key.
      QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), box->mapToGlobal(QPoint()));
      QApplication::sendEvent(box, &event);
    } else {
      QTest::keyClick(box, Qt::Key_F10, Qt::ShiftModifier);
    }
    // A popup of another class does not count, as the cast then gives null. After the default 5
    // seconds the caller gets null.
    if (!QTest::qWaitFor([] { return qobject_cast<TListMenu*>(QApplication::activePopupWidget()); })) return nullptr;
    return qobject_cast<TListMenu*>(QApplication::activePopupWidget());
  }

  // Chooses an item of a box's context menu with the mouse.
  void choose(TWordListBox* box, QAction* const TListMenu::*item) {
    // A failed check here returns from choose() alone; the caller goes on and fails at its own
    // wait. "Copia" needs a selected item beforehand, since a click on a disabled item does
    // nothing.
    TListMenu* menu = openMenu(box, QStringLiteral("right button"));
    QVERIFY(menu);
    QAction* action = menu->*item;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  }

  static void writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
  }

  // Lives as long as the test object, so files stay from one row to the next; the tests keep apart
  // by using different names.
  QTemporaryDir dir_;
  std::unique_ptr<TTestForm> form_;
};

CONTAPAROLE_GUI_TEST_MAIN(ListExportTest)
#include "tst_list_export.moc"
