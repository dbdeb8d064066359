#pragma once

#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

class QProgressDialog;
class QWidget;

namespace contaparole {

// What a piece of background work tells the window and is told, from its
// own thread.
class TWorkProgress {
 public:
  // How many of the work's units are done.
  void Done(std::int64_t units) { done_.store(units, std::memory_order_relaxed); }
  // The user asked to stop ("Annulla", or the window is closing).
  bool Stopped() const { return stop_.load(std::memory_order_relaxed); }

 private:
  friend class TBackgroundWork;
  std::atomic<std::int64_t> done_{0};
  std::atomic<bool> stop_{false};
};

// Runs a command's long work (copying or saving a list) on a thread of its
// own, so that the window does not freeze while it runs.  The window's
// thread waits: for the first half second without dispatching anything (a
// short piece of work is over before any event runs, as with every other
// command), then in its event loop under a modal box over the window, which
// shows what runs, how far it has come and "Annulla" (Esc too) to stop it.
// While the box is up the window repaints and answers the window manager but
// takes no input; a command requested meanwhile by any other way is refused
// by the command runner.  The work must only read what no event changes
// (the lists, which only commands change).
class TBackgroundWork {
 public:
  // `minimumWidth` in pixels, already scaled to the screen.
  TBackgroundWork(QWidget* window, int minimumWidth);
  ~TBackgroundWork();
  TBackgroundWork(const TBackgroundWork&) = delete;
  TBackgroundWork& operator=(const TBackgroundWork&) = delete;

  // Runs work(progress) and waits for its end.  The box shows `what` above
  // "<unitsText>: done di total".  Returns what the work returned (false:
  // it stopped); what it threw is thrown here.
  bool Run(const QString& what, const QString& unitsText, std::int64_t total,
           const std::function<bool(TWorkProgress&)>& work);
  // Asks the running work to stop, as "Annulla" does.
  void Stop();
  // The box is up: work runs and the window is blocked by it.
  bool Showing() const;

 private:
  void waitInBox(const std::atomic<bool>& finished, const QString& what, const QString& unitsText,
                 std::int64_t total);

  QWidget* window_;
  const int minimumWidth_;
  TWorkProgress* progress_ = nullptr;  // of the work that runs
  QPointer<QProgressDialog> box_;
};

}  // namespace contaparole
