#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include "form_services.h"

class QProgressDialog;
class QWidget;

namespace contaparole {

// The window's wait for a load, which runs on the workers meanwhile: its
// event loop goes on, so it repaints and answers the window manager and
// assistive technology at once, whatever the load is doing.  For the first
// half second the user's input is held back, as for every other command,
// and comes after the load; then a modal box over the window shows the
// file's name, the bytes read out of the file's size (a bar that only moves
// to and fro when the size is not known) and the words read, with "Annulla"
// (Esc too) to stop the load.  The box's bar follows a few times a second,
// its texts once a second.  "Annulla" has the focus; a screen reader hears
// the texts as the box opens, and after as the button's description, which
// readers speak as it changes.
//
// A command requested meanwhile by any way the modality does not hold back
// (an accessibility action) is refused by the command runner.
class TLoadProgressBox {
 public:
  // `minimumWidth` in pixels, already scaled to the screen.
  TLoadProgressBox(QWidget* window, int minimumWidth);
  ~TLoadProgressBox();
  TLoadProgressBox(const TLoadProgressBox&) = delete;
  TLoadProgressBox& operator=(const TLoadProgressBox&) = delete;

  // Returns once `load` has ended, the box gone.
  void Await(const QString& fileName, TLoadWatch& load);
  // Asks the load under way to stop, as "Annulla" does.
  void Stop();
  // The box is up: a load runs and the window is blocked by it.
  bool Showing() const;

 private:
  void show(const QString& fileName);
  void update(bool texts);

  QWidget* window_;
  const int minimumWidth_;
  TLoadWatch* load_ = nullptr;  // the load under way
  QPointer<QProgressDialog> box_;
  QString shownName_;  // the file's name without its folder
  QElapsedTimer sinceTexts_;  // since the box's texts were last brought up to date
  bool spoken_ = false;       // a reader has been told the texts once
};

}  // namespace contaparole
