#include "load_run.h"

#include "road_phases.h"
#include "stopped.h"

namespace contaparole {

TLoadRun::TLoadRun(TWorkers& workers, TWordLists& lists, TWordLoad::TSettings settings)
    : workers_(workers),
      lists_(lists),
      settings_(settings),
      leftPreview_(lists.List_Parole_Singole.AddPreview()),
      middlePreview_(lists.List_Parole_Ripetute.AddPreview()) {}

TLoadRun::~TLoadRun() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
  // Loaded but never taken in.
  if (left_) lists_.Pool->DropStaged();
}

void TLoadRun::Start(const std::string& path) {
  thread_ = std::jthread([this, path](std::stop_token stop) { run(stop, path); });
}

void TLoadRun::run(std::stop_token stop, const std::string& path) {
  try {
    TWordLoad load(workers_, *lists_.Pool, counters_, settings_);
    TWordLoad::TResult result = load.Run(path, stop);
    const TRoadPhaseScope phase(TRoadPhase::Lists);
    settings_.Enter(TRoadPhase::Lists);
    const TParallelFor parallel = [&](std::size_t n, const std::function<void(std::size_t)>& body) {
      workers_.ForEach(n, [&](std::size_t, std::size_t i) {
        if (stop.stop_requested()) throw TStopped();
        body(i);
      });
    };
    left_.emplace(lists_.List_Parole_Singole.PrepareAdd(result.entries, leftPreview_.get(), &parallel, stop));
    middle_.emplace(lists_.List_Parole_Ripetute.PrepareAdd(result.entries, middlePreview_.get(), &parallel, stop));
    // "Annulla" up to the last moment keeps nothing, however small the lists.
    if (stop.stop_requested()) throw TStopped();
    entries_ = std::move(result.entries);
    error_ = result.failure;
    outcome_ = TOutcome::Loaded;
  } catch (const TStopped&) {
    left_.reset();
    middle_.reset();
    lists_.Pool->DropStaged();
    outcome_ = TOutcome::Stopped;
  } catch (...) {
    left_.reset();
    middle_.reset();
    lists_.Pool->DropStaged();
    error_ = std::current_exception();
    outcome_ = TOutcome::Failed;
  }
  std::function<void()> ended;
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
    ended = std::move(whenEnded_);
  }
  endedChanged_.notify_all();
  if (ended) ended();
}

void TLoadRun::WhenEnded(std::function<void()> ended) {
  {
    const std::lock_guard lock(mutex_);
    if (!ended_) {
      whenEnded_ = std::move(ended);
      return;
    }
  }
  ended();
}

void TLoadRun::Wait() {
  std::unique_lock lock(mutex_);
  endedChanged_.wait(lock, [&] { return ended_; });
  lock.unlock();
  if (thread_.joinable()) thread_.join();
}

void TLoadRun::Commit() {
  try {
    lists_.Pool->CommitStaged();
  } catch (...) {
    lists_.Pool->DropStaged();
    left_.reset();
    middle_.reset();
    throw;
  }
  lists_.List_Parole_Singole.CommitAdd(std::move(*left_));
  lists_.List_Parole_Ripetute.CommitAdd(std::move(*middle_));
  left_.reset();
  middle_.reset();
}

}  // namespace contaparole
