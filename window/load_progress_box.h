#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>

#include "override_cursor.h"
#include "word_file.h"

class QProgressDialog;
class QWidget;

namespace contaparole {

// The progress of a long load: once a load has run for half a second, a modal
// box over the window shows the file's name, the bytes read out of the file's
// size (a bar that only moves to and fro when the size is not known) and the
// words read, with "Annulla" (Esc too) to stop the load.  While the box is up
// the window takes no input but repaints and answers the window manager: each
// report lets the event loop run.  The box's texts follow a few times a second.
// "Annulla" has the focus; a screen reader hears the texts as the box opens,
// and once a second after as the button's description, which readers speak
// as it changes.
//
// What runs inside a report, then: paints, timers, the window manager's
// messages and the box's own input.  The window's input is held back by the
// box's modality; a command requested meanwhile by any other way (an
// accessibility action) is refused by the command runner.
class TLoadProgressBox {
 public:
  // `minimumWidth` in pixels, already scaled to the screen.
  TLoadProgressBox(QWidget* window, int minimumWidth);
  ~TLoadProgressBox();
  TLoadProgressBox(const TLoadProgressBox&) = delete;
  TLoadProgressBox& operator=(const TLoadProgressBox&) = delete;

  // Told by the load; false once the user asked to stop it.
  bool Report(const QString& fileName, const TLoadProgress& progress);
  // The load is over: the box goes, and the next load starts afresh.
  void End();
  // Asks the load to stop, as "Annulla" does: the next report says so.
  void Stop();
  // The box is up: a load runs and the window is blocked by it.
  bool Showing() const;

 private:
  void update(const TLoadProgress& progress);

  QWidget* window_;
  const int minimumWidth_;
  bool stopped_ = false;  // Stop() was asked during this load
  QElapsedTimer running_;      // since the load's first report
  QElapsedTimer sinceUpdate_;  // since the box's texts were last brought up to date
  QElapsedTimer sinceSpoken_;  // since a screen reader was last told them
  QPointer<QProgressDialog> box_;
  QString shownName_;  // the file's name without its folder
  std::unique_ptr<TOverrideCursor> arrow_;  // over the box, instead of the busy cursor
};

}  // namespace contaparole
