#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stop_token>
#include <vector>

#include "count_table.h"
#include "line_filter.h"
#include "load_progress.h"
#include "road_phases.h"
#include "word_source.h"

namespace contaparole {

// Where the data of a file read in chunks ends, as the workers find out: at
// the first byte 26, or at the first byte that cannot be read, whichever
// comes first.  Lines that start there or later are no data.
class TDataEnd {
 public:
  static constexpr std::uint64_t kNone = UINT64_MAX;
  std::uint64_t Now() const {
    const std::lock_guard lock(mutex_);
    return end_;
  }
  void Byte26At(std::uint64_t offset) {
    const std::lock_guard lock(mutex_);
    if (offset < end_) end_ = offset;
  }
  void FailureAt(std::uint64_t offset, std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    if (offset < failureAt_) failureAt_ = offset, failure_ = std::move(failure);
    if (offset < end_) end_ = offset;
  }
  // The failed read, when the data ends there (no byte 26 before it).
  std::exception_ptr Failure() const {
    const std::lock_guard lock(mutex_);
    return failureAt_ == end_ ? failure_ : nullptr;
  }

 private:
  mutable std::mutex mutex_;
  std::uint64_t end_ = kNone;
  std::uint64_t failureAt_ = kNone;
  std::exception_ptr failure_;
};

// What a worker's scan of a chunk found.
struct TChunkNote {
  static constexpr std::uint64_t kNoLine = UINT64_MAX;
  std::uint64_t firstLine = kNoLine;  // where its first line starts; kNoLine: none starts in it
  std::uint64_t words = 0;            // the lines it counted
};

// One worker's means to scan: a filter, a buffer for reads, a clock.
// A chunk [from, to) of a regular file holds the lines that start in it: the
// first starts after the first line end at or after from - 1 (at 0 for the
// first chunk), and the last one is followed past `to` up to its end.  So
// the chunks' lines are the file's lines, each in one chunk, and a worker
// needs nothing of another's.
class TScanner {
 public:
  struct TSizes {
    std::size_t read;  // bytes a read asks for
    std::size_t feed;  // bytes the filter takes at a time
  };
  // `counters` may be null (a scan again, to take words back).
  TScanner(const TWordSource& source, TSizes sizes, TLoadCounters* counters);

  // Counts the lines of chunk [from, to) (to: kNoEnd for the last chunk,
  // which goes to the end of the file) into `table`, `sign` as CountPlaced
  // takes it.  A byte 26 or a failed read it meets goes to `end`.
  static constexpr std::uint64_t kNoEnd = UINT64_MAX;
  // What a read of a stream asks for, whatever the sizes.
  static constexpr std::size_t kStreamRead = 64 << 10;
  TChunkNote ScanChunk(std::uint64_t from, std::uint64_t to, TDataEnd& end, TCountTable& table, int sign,
                       std::stop_token stop);
  // Counts every line of a stream into `table`: how many.  A failed read
  // ends it: the words before it stay, and the failure comes back in
  // `failure`.  Throws TStopped, and std::length_error past `mostWords`.
  std::uint64_t ScanStream(TCountTable& table, std::stop_token stop, std::exception_ptr& failure,
                           std::uint64_t mostWords);

  TWorkerClock& Clock() { return clock_; }

 private:
  // Reads at `offset` into the buffer; false at the end of the file.  A
  // failure goes to `end`, and ends the chunk.
  bool readAt(std::uint64_t offset, TDataEnd& end, bool& failed);
  // Finds where the chunk's first line starts, from the read at from - 1.
  std::uint64_t firstLineStart(std::uint64_t from, std::uint64_t to, TDataEnd& end, bool& failed);
  // Counts the words the filter completed: how many.
  std::uint64_t tally(TCountTable& table, int sign);

  const TWordSource& source_;
  const TSizes sizes_;
  TLoadCounters* const counters_;
  TLineFilter filter_{/*hashing=*/true};
  std::vector<char> buffer_;
  std::uint64_t bufferAt_ = 0;  // the file offset of buffer_[0]
  std::size_t buffered_ = 0;    // how many bytes it holds
  std::uint64_t reached_ = 0;   // where the reads of the chunk under way have come to
  TWorkerClock clock_;
};

}  // namespace contaparole
