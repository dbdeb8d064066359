#include "load_progress_box.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "override_cursor.h"
#include "progress_box.h"

namespace contaparole {

namespace {

constexpr int kShowAfterMs = 500;
constexpr int kBarEveryMs = 200;
constexpr int kTextsEveryMs = 1000;
constexpr int kBarSteps = 1000;

}  // namespace

TLoadProgressBox::TLoadProgressBox(QWidget* window, int minimumWidth)
    : window_(window), minimumWidth_(minimumWidth) {}

TLoadProgressBox::~TLoadProgressBox() { delete box_.data(); }

void TLoadProgressBox::Await(const QString& fileName, TLoadWatch& load) {
  load_ = &load;
  // On every way out, an exception's too: no box left over, nothing that
  // could stop a load that is gone.
  struct TDone {
    TLoadProgressBox& box;
    ~TDone() {
      delete box.box_.data();
      box.load_ = nullptr;
    }
  } done{*this};
  QEventLoop loop;
  // Told on whichever thread ends the load, maybe after this wait was left
  // (by an exception): the waiter is shared, and only the window's thread
  // touches what it holds.
  struct TWaiter {
    QPointer<QEventLoop> loop;
    bool ended = false;
  };
  const auto waiter = std::make_shared<TWaiter>();
  waiter->loop = &loop;
  load.WhenEnded([waiter] {
    QMetaObject::invokeMethod(qApp, [waiter] {
      waiter->ended = true;
      if (waiter->loop) waiter->loop->quit();
    }, Qt::QueuedConnection);
  });
  const bool& ended = waiter->ended;
  // A short load never shows the box, and the window's input waits for it,
  // as for every other command.
  QTimer::singleShot(kShowAfterMs, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!ended) {
    const TOverrideCursor arrow(Qt::ArrowCursor);  // over the box, instead of the busy cursor
    show(fileName);
    QTimer bar;
    QObject::connect(&bar, &QTimer::timeout, &loop, [this] { update(sinceTexts_.elapsed() >= kTextsEveryMs); });
    bar.start(kBarEveryMs);
    // The box takes its own input; the window's is held back by its modality.
    while (!ended) {
      // Once the application has been told to quit (the session ends), an
      // event loop returns at once: the load stops and is waited for here.
      if (loop.exec() < 0) {
        load.Stop();
        WaitForLoad(load);
        break;
      }
    }
  }
}

void TLoadProgressBox::show(const QString& fileName) {
  QProgressDialog* const box = NewProgressBox(window_, QStringLiteral("LoadProgress"), minimumWidth_);
  QObject::connect(box, &QProgressDialog::canceled, box, [this] { Stop(); });
  shownName_ = QFileInfo(fileName).fileName();
  box_ = box;
  spoken_ = false;
  update(true);
  box->show();
  // "Annulla" has the focus, where a screen reader starts; the box's text
  // then goes with it (see update).
  if (auto* cancel = box->findChild<QPushButton*>()) cancel->setFocus();
}

void TLoadProgressBox::update(bool texts) {
  if (!box_ || !load_) return;
  const TLoadProgress progress = load_->Progress();
  if (texts) {
    sinceTexts_.start();
    const QString text = QStringLiteral("%1\nParole lette: %2").arg(shownName_).arg(progress.words);
    box_->setLabelText(text);
    // A reader speaks the box's texts as it opens, and a change of the
    // focused button's description as it comes: the text follows there.
    if (auto* cancel = box_->findChild<QPushButton*>(); cancel && spoken_) cancel->setAccessibleDescription(text);
    spoken_ = true;
  }
  if (progress.fileSize <= 0) {
    box_->setRange(0, 0);  // the size is not known: the bar only shows that it goes on
    return;
  }
  box_->setRange(0, kBarSteps);
  box_->setValue(static_cast<int>(static_cast<double>(progress.bytesRead) * kBarSteps /
                                  static_cast<double>(progress.fileSize)));
}

void TLoadProgressBox::Stop() {
  if (load_) load_->Stop();
}

bool TLoadProgressBox::Showing() const { return box_ && box_->isVisible(); }

}  // namespace contaparole
