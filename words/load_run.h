#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "form_services.h"
#include "load_progress.h"
#include "word_entries.h"
#include "word_lists.h"
#include "word_load.h"
#include "workers.h"

namespace contaparole {

// What "Apri" does with a file, off the commands' thread: the file loaded on
// the workers (TWordLoad), and both lists' adds prepared, all on a thread of
// its own that the window can follow (TLoadWatch) while it waits.  Commit
// then hands the words to both lists on the commands' thread, in a moment.
//
// Both lists take the words or neither does, even when memory runs out.  A
// load stopped or failed keeps nothing: the texts it brought are dropped.
// Between Start and the end the lists and the pool are only read.
class TLoadRun final : public TLoadWatch {
 public:
  enum class TOutcome { Loaded, Stopped, Failed };

  // On the commands' thread; `workers` and `lists` must outlive the run.
  TLoadRun(TWorkers& workers, TWordLists& lists, TWordLoad::TSettings settings);
  // Stops the run and waits for its thread.
  ~TLoadRun() override;
  TLoadRun(const TLoadRun&) = delete;
  TLoadRun& operator=(const TLoadRun&) = delete;

  void Start(const std::string& path);
  TLoadProgress Progress() const override { return counters_.Now(); }
  void Stop() override { thread_.request_stop(); }
  void WhenEnded(std::function<void()> ended) override;
  // Until it has ended.
  void Wait();

  // After Wait.
  TOutcome Outcome() const { return outcome_; }
  // Failed: what ended it.  Loaded: a read that failed part-way, after the
  // words before it, or null.  No longer held here: the error lives as long
  // as whoever handles it, not as long as the run.
  std::exception_ptr TakeError() { return std::exchange(error_, nullptr); }
  // Loaded: both lists take the words, the pool their new texts.  Throws
  // std::bad_alloc, changing nothing.
  void Commit();

 private:
  void run(std::stop_token stop, const std::string& path);
  // A load that keeps nothing: the prepared adds dropped, the staged texts
  // handed back, for freeing once the end is told.
  std::vector<std::unique_ptr<TTextSegment>> keepNothing() noexcept;

  TWorkers& workers_;
  TWordLists& lists_;
  const TWordLoad::TSettings settings_;
  // What the lists' observers work out of the words, asked on the lists' thread.
  const std::shared_ptr<const TAddPreview> leftPreview_, middlePreview_;
  TLoadCounters counters_;
  TSharedEntries entries_;
  std::optional<TWordList::TPendingAdd> left_, middle_;
  TOutcome outcome_ = TOutcome::Failed;
  std::exception_ptr error_;

  std::mutex mutex_;
  std::condition_variable endedChanged_;
  bool ended_ = false;
  std::function<void()> whenEnded_;
  std::jthread thread_;  // last: it ends before the rest goes
};

}  // namespace contaparole
