#include "background_work.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "override_cursor.h"
#include "progress_box.h"

namespace contaparole {

namespace {

constexpr auto kShowAfter = std::chrono::milliseconds(500);
constexpr int kLookEveryMs = 20;
constexpr int kBarSteps = 1000;

}  // namespace

TBackgroundWork::TBackgroundWork(QWidget* window, int minimumWidth)
    : window_(window), minimumWidth_(minimumWidth) {}

TBackgroundWork::~TBackgroundWork() { delete box_.data(); }

bool TBackgroundWork::Run(const QString& what, const QString& unitsText, std::int64_t total,
                          const std::function<bool(TWorkProgress&)>& work) {
  TWorkProgress progress;
  bool result = false;
  std::exception_ptr error;
  std::mutex mutex;
  std::condition_variable ended;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    try {
      result = work(progress);
    } catch (...) {
      error = std::current_exception();
    }
    const std::lock_guard lock(mutex);
    finished = true;
    ended.notify_all();
  });
  progress_ = &progress;
  try {
    {
      std::unique_lock lock(mutex);
      ended.wait_for(lock, kShowAfter, [&] { return finished.load(); });
    }
    if (!finished) waitInBox(finished, what, unitsText, total);
  } catch (...) {
    // The box could not be shown (out of memory): the work stops, and is
    // waited for, since it uses what this frame holds.
    Stop();
    worker.join();
    progress_ = nullptr;
    throw;
  }
  worker.join();
  progress_ = nullptr;
  if (error) std::rethrow_exception(error);
  return result;
}

void TBackgroundWork::waitInBox(const std::atomic<bool>& finished, const QString& what, const QString& unitsText,
                                std::int64_t total) {
  QProgressDialog* const box = NewProgressBox(window_, QStringLiteral("WorkProgress"), minimumWidth_);
  box->setRange(0, kBarSteps);
  box_ = box;
  const auto update = [&] {
    const std::int64_t done = progress_->done_.load(std::memory_order_relaxed);
    box->setLabelText(QStringLiteral("%1\n%2: %3 di %4").arg(what, unitsText).arg(done).arg(total));
    box->setValue(total > 0 ? static_cast<int>(static_cast<double>(done) * kBarSteps / static_cast<double>(total)) : 0);
  };
  update();
  // "Annulla" stops the work; the box stays until the work has ended.
  QObject::connect(box, &QProgressDialog::canceled, [this] { Stop(); });
  const TOverrideCursor arrow(Qt::ArrowCursor);  // over the box, instead of the busy cursor
  box->show();
  QEventLoop loop;
  QTimer look;
  int looks = 0;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (finished) {
      loop.quit();
      return;
    }
    // The texts follow a few times a second.
    if (++looks % 10 == 0) update();
  });
  look.start(kLookEveryMs);
  loop.exec();
  // Left early (the application quits): the work is not waited for long.
  if (!finished) Stop();
  delete box;
}

void TBackgroundWork::Stop() {
  if (progress_) progress_->stop_.store(true, std::memory_order_relaxed);
}

bool TBackgroundWork::Showing() const { return box_ && box_->isVisible(); }

}  // namespace contaparole
