#include "load_run.h"

#include "free_memory.h"
#include "parallel_on.h"
#include "road_phases.h"
#include "stopped.h"

namespace contaparole {

namespace {

// What a preview answered once, for lists whose previews answer alike.
class TAnswered final : public TAddPreview {
 public:
  explicit TAnswered(std::int64_t answer) : answer_(answer) {}
  std::int64_t Of(TEntryRun, const TTextPool&, const TParallelFor&) const override { return answer_; }

 private:
  std::int64_t answer_;
};

}  // namespace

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
  // What a stopped or failed load leaves is freed once its end is told, so
  // that the window does not wait for the system to take gigabytes back.
  TWordLoad load(workers_, *lists_.Pool, counters_, settings_);
  std::vector<std::unique_ptr<TTextSegment>> dropped;
  try {
    TWordLoad::TResult result = load.Run(path, stop);
    const TRoadPhaseScope phase(TRoadPhase::Lists);
    settings_.Enter(TRoadPhase::Lists);
    const TParallelFor parallel = ParallelOn(workers_, stop);
    // Both lists take the same entries: measured once when they measure alike.
    const TAddPreview* leftPreview = leftPreview_.get();
    const TAddPreview* middlePreview = middlePreview_.get();
    std::optional<TAnswered> answered;
    if (leftPreview && middlePreview && leftPreview->AnswersAs(*middlePreview)) {
      answered.emplace(leftPreview->Of(result.entries->Run(), *lists_.Pool, parallel));
      leftPreview = middlePreview = &*answered;
    }
    left_.emplace(lists_.List_Parole_Singole.PrepareAdd(result.entries, leftPreview, &parallel, stop));
    middle_.emplace(lists_.List_Parole_Ripetute.PrepareAdd(result.entries, middlePreview, &parallel, stop));
    // "Annulla" up to the last moment keeps nothing, however small the lists.
    if (stop.stop_requested()) throw TStopped();
    entries_ = std::move(result.entries);
    error_ = result.failure;
    outcome_ = TOutcome::Loaded;
  } catch (const TStopped&) {
    dropped = keepNothing();
    outcome_ = TOutcome::Stopped;
  } catch (...) {
    dropped = keepNothing();
    error_ = std::current_exception();
    outcome_ = TOutcome::Failed;
  }
  const bool keptNothing = outcome_ != TOutcome::Loaded;
  std::function<void()> ended;
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
    ended = std::move(whenEnded_);
  }
  endedChanged_.notify_all();
  if (ended) ended();
  // The end is told; what a load that kept nothing built goes now, and the
  // heap's free memory back to the system, which glibc would otherwise keep.
  dropped.clear();
  load.FreeLeftovers();
  if (keptNothing) ReturnFreeMemory();
}

std::vector<std::unique_ptr<TTextSegment>> TLoadRun::keepNothing() noexcept {
  left_.reset();
  middle_.reset();
  return lists_.Pool->TakeStaged();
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
  // Not joined here: the thread may still be freeing what a stopped load
  // left, which the destructor waits for.
  std::unique_lock lock(mutex_);
  endedChanged_.wait(lock, [&] { return ended_; });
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
  entries_.reset();  // the lists hold what they need of them
}

}  // namespace contaparole
