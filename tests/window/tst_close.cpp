// Closing the window ends the program with exit code 0, also during a load.  There is no window
// manager under Xvfb, so the test asks the window to close as a window
// manager would: a WM_DELETE_WINDOW message to the window titled "Form1".
#include <xcb/xcb.h>

#include <QProcess>
#include <QTest>

#include <cstring>
#include <memory>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

bool viewable(xcb_connection_t* connection, xcb_window_t window) {
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
      &std::free);
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The shown top-level window whose title is `title`, or 0.  Shown only: Qt's
// client leader, a window never mapped, carries the program's name too, and
// it is made before the main window has its title.
xcb_window_t findWindow(xcb_connection_t* connection, const char* title) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
  if (!tree) return 0;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    const auto cookie = xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_NAME,
                                         XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> name(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!name) continue;
    const int length = xcb_get_property_value_length(name.get());
    if (length == static_cast<int>(std::strlen(title)) &&
        std::memcmp(xcb_get_property_value(name.get()), title, length) == 0 &&
        viewable(connection, children[i]))
      return children[i];
  }
  return 0;
}

void askToClose(xcb_connection_t* connection, xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom(connection, "WM_PROTOCOLS");
  event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  xcb_flush(connection);
}

}  // namespace

class CloseTest : public QObject {
  Q_OBJECT

 private slots:
  // Also during a load: Qt ignores a close of a window that a modal box
  // blocks, and the progress box of an endless load must not keep the
  // program from ending.
  void closingTheWindowEndsTheProgramWithCodeZero_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("shownFirst");  // the title of the window to wait for
    QTest::newRow("idle") << QStringList{} << QByteArray("Form1");
    // The progress box is captioned with the program's name.
    QTest::newRow("during a load") << QStringList{"/dev/zero"} << QByteArray("contaparole");
    // What is queued after the load never runs: neither another endless
    // load nor the error box of a missing file would let the program end.
    QTest::newRow("during a load, another queued")
        << QStringList{"/dev/zero", "/dev/zero"} << QByteArray("contaparole");
    QTest::newRow("during a load, a missing file queued")
        << QStringList{"/dev/zero", "/nessuna/cartella/manca.txt"} << QByteArray("contaparole");
  }
  void closingTheWindowEndsTheProgramWithCodeZero() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, shownFirst);
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CONTAPAROLE_PROGRAM), arguments);
    QVERIFY(program.waitForStarted());
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                            &xcb_disconnect);
    QVERIFY(!xcb_connection_has_error(connection.get()));
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(connection.get(), shownFirst.constData()) != 0, 20000);
    const xcb_window_t window = findWindow(connection.get(), "Form1");
    QVERIFY(window != 0);
    askToClose(connection.get(), window);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
  }
};

QTEST_GUILESS_MAIN(CloseTest)
#include "tst_close.moc"
