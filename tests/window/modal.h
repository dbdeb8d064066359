#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

// Modal boxes and dialogs block the command that opened them: a test answers
// them from a timer that fires inside their event loop.  Calls `answer` with
// the first modal widget that shows up other than `previous` (which may
// already be gone) and, with `Wanted`, of that class (a progress box may come
// first).
template <class Wanted = QWidget>
inline void WhenModalShows(std::function<void(QWidget*)> answer, QPointer<QWidget> previous = nullptr,
                           int triesLeft = 500) {
  QTimer::singleShot(10, [answer = std::move(answer), previous, triesLeft]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != previous && modal->isVisible() && qobject_cast<Wanted*>(modal)) {
      // No window manager activates it under Xvfb; the keys need an active window.
      modal->activateWindow();
      if (!QTest::qWaitFor([modal] { return QApplication::activeWindow() == modal; }))
        qWarning("the modal window did not become active");
      QPointer<QWidget> guard(modal);
      answer(modal);
      // A failed check must not leave the box waiting for an answer forever.
      if (guard && guard->isVisible() && QTest::currentTestFailed()) guard->close();
    } else if (triesLeft > 0) {
      WhenModalShows<Wanted>(std::move(answer), previous, triesLeft - 1);
    }
  });
}

// Types the path into the open dialog's name box and confirms it with Enter.
inline void ChooseInDialog(QWidget* modal, const QString& path) {
  auto* dialog = qobject_cast<QFileDialog*>(modal);
  QVERIFY(dialog);
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(name);
  name->clear();
  QTest::keyClicks(name, path);
  QTest::keyClick(name, Qt::Key_Return);
  QVERIFY(!dialog->isVisible());
}
