#include "command_runner.h"

#include <exception>
#include <utility>

#include "error_box.h"
#include "override_cursor.h"

namespace contaparole {

namespace {

// Marks a command as running for as long as it lives, on every way out.
class TRunningScope {
 public:
  explicit TRunningScope(bool& running) : running_(running) { running_ = true; }
  ~TRunningScope() { running_ = false; }
  TRunningScope(const TRunningScope&) = delete;
  TRunningScope& operator=(const TRunningScope&) = delete;

 private:
  bool& running_;
};

}  // namespace

TCommandRunner::TCommandRunner(QObject* parent) : QObject(parent) {}

bool TCommandRunner::Request(std::function<void()> command) {
  if (running_ || abandoned_) return false;
  pending_.push_back(std::move(command));
  // One run is queued for all the requests of a turn.
  if (pending_.size() == 1) QMetaObject::invokeMethod(this, &TCommandRunner::runPending, Qt::QueuedConnection);
  return true;
}

void TCommandRunner::runPending() {
  try {
    while (!pending_.empty()) {
      const std::function<void()> command = std::move(pending_.front());
      pending_.pop_front();
      const TRunningScope running(running_);
      try {
        const TOverrideCursor busy(Qt::WaitCursor);
        command();
      } catch (const std::exception& error) {
        // Abandoned where it failed; nothing is rolled back.  The box belongs
        // to the command: nothing else starts while it is up.
        if (!abandoned_) ShowErrorBox(error);
      }
    }
  } catch (...) {
    // Only the application's last-resort trap is left; the requests of this
    // turn go with the failed one.
    pending_.clear();
    throw;
  }
  emit Idle();
}

void TCommandRunner::Abandon() {
  abandoned_ = true;
  pending_.clear();
}

}  // namespace contaparole
