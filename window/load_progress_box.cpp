#include "load_progress_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>

#include "application.h"

namespace contaparole {

namespace {

constexpr int kShowAfterMs = 500;
constexpr int kUpdateEveryMs = 200;
// A screen reader is told the box's text at most this often.
constexpr int kSpeakEveryMs = 1000;
constexpr int kBarSteps = 1000;

}  // namespace

TLoadProgressBox::TLoadProgressBox(QWidget* window, int minimumWidth)
    : window_(window), minimumWidth_(minimumWidth) {}

TLoadProgressBox::~TLoadProgressBox() { End(); }

bool TLoadProgressBox::Report(const QString& fileName, const TLoadProgress& progress) {
  if (!running_.isValid()) running_.start();
  if (stopped_) return false;
  if (!box_) {
    // A short load never shows the box, and until it does no event runs:
    // the window's input waits for the command, as for every other command.
    if (running_.elapsed() < kShowAfterMs) return true;
    auto* box = new QProgressDialog(window_);
    box->setObjectName(QStringLiteral("LoadProgress"));
    box->setWindowTitle(ApplicationTitle());
    box->setWindowModality(Qt::ApplicationModal);
    box->setCancelButtonText(QStringLiteral("Annulla"));
    box->setAutoReset(false);
    box->setAutoClose(false);
    box->setMinimumDuration(0);
    box->setMinimumWidth(minimumWidth_);
    shownName_ = QFileInfo(fileName).fileName();
    box_ = box;
    arrow_ = std::make_unique<TOverrideCursor>(Qt::ArrowCursor);
    update(progress);
    box->show();
    // "Annulla" has the focus, where a screen reader starts; the box's
    // text then goes with it (see update).
    if (auto* cancel = box->findChild<QPushButton*>()) cancel->setFocus();
  } else if (sinceUpdate_.elapsed() >= kUpdateEveryMs) {
    update(progress);
  }
  // The window repaints and the box answers; input for the window is held
  // back by the box's modality.
  QCoreApplication::processEvents();
  return !stopped_ && (!box_ || !box_->wasCanceled());
}

void TLoadProgressBox::update(const TLoadProgress& progress) {
  sinceUpdate_.start();
  const QString text = QStringLiteral("%1\nParole lette: %2").arg(shownName_).arg(progress.words);
  box_->setLabelText(text);
  // A reader speaks the box's texts as it opens, and a change of the focused
  // button's description as it comes: the text follows there, once a second.
  if (!sinceSpoken_.isValid() || sinceSpoken_.elapsed() >= kSpeakEveryMs) {
    if (auto* cancel = box_->findChild<QPushButton*>()) {
      if (sinceSpoken_.isValid()) cancel->setAccessibleDescription(text);
      sinceSpoken_.start();
    }
  }
  if (progress.fileSize <= 0) {
    box_->setRange(0, 0);  // the size is not known: the bar only shows that it goes on
    return;
  }
  box_->setRange(0, kBarSteps);
  box_->setValue(static_cast<int>(static_cast<double>(progress.bytesRead) * kBarSteps /
                                  static_cast<double>(progress.fileSize)));
}

void TLoadProgressBox::Stop() { stopped_ = true; }

bool TLoadProgressBox::Showing() const { return box_ && box_->isVisible(); }

void TLoadProgressBox::End() {
  running_.invalidate();
  sinceSpoken_.invalidate();
  stopped_ = false;
  arrow_.reset();
  delete box_.data();
}

}  // namespace contaparole
