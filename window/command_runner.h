#pragma once

#include <QObject>
#include <deque>
#include <functional>

namespace contaparole {

// Runs the window's commands one at a time, each to its end.
//
// A request made while no command runs is run once the event that made it
// is done (after a menu has closed, outside the widget's own event handling),
// with the busy cursor; requests made in the same turn run after each other,
// in order.  A request made while a command runs is refused: it does
// nothing, as a click on a window blocked by a modal box does.  That covers
// every way in that the modal boxes do not hold back: an accessibility action
// (a screen reader's "press" on a button or menu item), and whatever an event
// loop inside the command dispatches (the progress box, a message box, the
// file dialog, the error box).
//
// An error that escapes a command abandons it where it arose (nothing is
// rolled back) and is shown in the error box; the window goes on.
class TCommandRunner : public QObject {
  Q_OBJECT

 public:
  explicit TCommandRunner(QObject* parent = nullptr);

  // Returns false when the request was refused.
  bool Request(std::function<void()> command);
  // A command runs now (its event loops, if any, are on the stack).
  bool Running() const { return running_; }
  // The window is going: the requests still queued are dropped, every
  // request from now on is refused, and an error of the command that runs
  // is not shown.  Idle follows once that command has ended.
  void Abandon();

 signals:
  // The last command requested has ended (after its error box, if any).
  void Idle();

 private:
  void runPending();

  std::deque<std::function<void()>> pending_;
  bool running_ = false;
  bool abandoned_ = false;
};

}  // namespace contaparole
