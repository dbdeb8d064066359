#include "read_ahead.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

#include "both_cores.h"
#include "line_filter.h"
#include "road_phases.h"

namespace contaparole {

namespace {

// What the reader thread tells of one block besides its words.
struct TBlockNote {
  std::uint64_t bytesRead = 0;   // the progress after this block
  std::int64_t fileSize = -1;
  bool last = false;             // the end of the data: nothing follows
  std::exception_ptr failure;    // instead of words: what the read threw
};

// Block n is filtered into filters_[n % 2], so the thread may fill one
// filter while the caller reads the other.  Invariant, under mutex_:
// consumed_ <= produced_ <= consumed_ + 2; blocks [consumed_, produced_)
// are ready, and only the caller touches them; the thread writes only block
// produced_, and reads block produced_ - 1 (its open line) meanwhile.
class TReader {
 public:
  TReader(const TWordSource& source, bool hashing, const TLoadProgress& progress, bool measured)
      : source_(source), progress_(progress), measured_(measured), block_(kBlockSize), filters_{TLineFilter(hashing), TLineFilter(hashing)} {
    // Allocated here, so that the thread allocates only for lines longer
    // than a block's room.  Filtering on one thread touches these pages in
    // its first block.
    const TRoadPhaseScope phase(TRoadPhase::Filter);
    for (TLineFilter& filter : filters_) filter.Reserve(kBlockSize);
  }
  // Stops the thread and waits for it, on every way out.
  ~TReader() {
    if (!started_) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_one();
    ::pthread_join(thread_, nullptr);
    AddRoadPhases(phases_);
  }
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;

  // False when no thread can be started.
  bool Start() {
    started_ = StartSmallThread(thread_, &TReader::runThread, this);
    return started_;
  }

  // Waits up to kWaitMs for block n; false when it has not come.
  bool WaitFor(std::uint64_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return produced_ > n; });
  }
  // Block n, once WaitFor(n) said it came, until Release(n).
  const TBlockNote& Note(std::uint64_t n) const { return notes_[n % 2]; }
  const TLineFilter& Filter(std::uint64_t n) const { return filters_[n % 2]; }
  // The caller is done with block n: its filter may take block n + 2.
  void Release(std::uint64_t n) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      consumed_ = n + 1;
    }
    changed_.notify_one();
  }

 private:
  static void* runThread(void* reader) {
    static_cast<TReader*>(reader)->run();
    return nullptr;
  }

  // Allocates nothing unless a line outgrows its filter's room.
  void run() {
    TLoadProgress progress = progress_;
    for (std::uint64_t n = 0;; ++n) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || consumed_ + 2 > n; });
        if (stop_) return;
      }
      TBlockNote& note = notes_[n % 2];
      note = TBlockNote{};
      try {
        TLineFilter& filter = filters_[n % 2];
        if (n > 0) filter.ContinueFrom(filters_[(n - 1) % 2]);
        if (!fill(filter, progress, note)) return;
      } catch (...) {
        note.failure = std::current_exception();
        note.last = true;
      }
      note.bytesRead = progress.bytesRead;
      note.fileSize = progress.fileSize;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        produced_ = n + 1;
      }
      changed_.notify_one();
      if (note.last) return;
    }
  }

  // Reads and filters the next block, or finishes the filter at the end of
  // the data (note.last).  False when the caller stopped the load first.
  bool fill(TLineFilter& filter, TLoadProgress& progress, TBlockNote& note) {
    TRoadPhaseTotals* const phases = measured_ ? &phases_ : nullptr;
    while (!filter.Ended()) {
      if (stopAsked()) return false;
      ssize_t got;
      {
        const TRoadPhaseScope phase(TRoadPhase::Read, phases);
        got = source_.Read(block_.data(), block_.size());
      }
      if (got < 0) {
        source_.Wait();
        continue;
      }
      if (got == 0) break;
      CountBlock(progress, static_cast<std::size_t>(got));
      const TRoadPhaseScope phase(TRoadPhase::Filter, phases);
      filter.FeedBlock(block_.data(), static_cast<std::size_t>(got));
      return true;
    }
    // Byte 26 in the last block, or the end of the file.
    filter.FinishBlock();
    note.last = true;
    return true;
  }

  bool stopAsked() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
  }

  const TWordSource& source_;
  const TLoadProgress progress_;  // as it was before the first read
  const bool measured_;
  TRoadPhaseTotals phases_;       // the thread's own, added when it is joined
  std::vector<char> block_;
  std::array<TLineFilter, 2> filters_;
  std::array<TBlockNote, 2> notes_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t produced_ = 0;
  std::uint64_t consumed_ = 0;
  bool stop_ = false;
  bool started_ = false;
  pthread_t thread_{};
};

}  // namespace

bool ReadBlocksAhead(const TWordSource& source, bool hashing, TLoadProgress& progress,
                     const std::function<void(const TLineFilter&)>& hand, const std::function<void()>& tell) {
  TReader reader(source, hashing, progress, gRoadPhases != nullptr);
  if (!reader.Start()) return false;
  for (std::uint64_t n = 0;; ++n) {
    for (;;) {
      bool came;
      {
        const TRoadPhaseScope phase(TRoadPhase::Wait);
        came = reader.WaitFor(n);
      }
      if (came) break;
      tell();  // the data is slow: the user may still stop the load
    }
    const TBlockNote note = reader.Note(n);
    if (note.failure) std::rethrow_exception(note.failure);
    hand(reader.Filter(n));
    reader.Release(n);
    if (note.last) return true;
    progress.bytesRead = note.bytesRead;
    progress.fileSize = note.fileSize;
    tell();
  }
}

}  // namespace contaparole
