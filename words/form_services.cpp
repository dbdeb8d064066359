/*
 * Turns a load's end callback into a blocking wait, through a flag set under a mutex.
 */
#include "form_services.h"

namespace contaparole {

std::shared_ptr<TLoadEnd> TLoadEnd::Of(TLoadWatch& load) {
  auto end = std::make_shared<TLoadEnd>();
  // May call back right here if the load has ended, so mutex_ must not be held.
  load.WhenEnded([end] {
    const std::lock_guard lock(end->mutex_);
    end->ended_ = true;
    end->changed_.notify_all();
  });
  return end;
}

bool TLoadEnd::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Testing ended_ catches an end signalled before the wait began.
  return changed_.wait_for(lock, timeout, [&] { return ended_; });
}

void TLoadEnd::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return ended_; });
}

void WaitForLoad(TLoadWatch& load) { TLoadEnd::Of(load)->Wait(); }

void TFormServices::AwaitLoad(const std::string&, TLoadWatch& load) { WaitForLoad(load); }

}  // namespace contaparole
