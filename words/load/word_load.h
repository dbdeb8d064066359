#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "load_progress.h"
#include "road_phases.h"
#include "text_pool.h"
#include "word_entries.h"
#include "workers.h"

namespace contaparole {

// The words of one word file, as a list takes them: every line reduced to
// its valid bytes (repaired where they are not UTF-8), each distinct text
// once with its copies, in list order.
//
// All of it runs on the workers, the calling thread among them.  A regular
// file of known size is cut into chunks, which the workers take as they free
// up; each reads its chunk at its offset, filters it and counts its lines in
// a table of its own (TCountTable); the tables are then put together part by
// part, the texts given their ids (the pool's, or new ones) and sorted, each
// step on all workers.  Where the data ends early (byte 26, a failed read),
// the chunks counted past that point are counted again, backwards, so the
// result is the same as on one thread.  Any other file is read as a stream
// on the calling thread.
// How a load cuts its file and reads it.
struct TLoadSettings {
  std::size_t chunkBytes = 0;  // 0: from the file's size and the workers
  std::size_t readBytes = 128 << 10;
  std::size_t feedBytes = 32 << 10;  // what the filter takes at a time, so that its words stay in the cache
  // Told on the load's thread as the scan, texts, sort and lists phases
  // begin, for tests and the benchmark to act in each.
  std::function<void(TRoadPhase)> atPhase = nullptr;

  void Enter(TRoadPhase phase) const {
    if (atPhase) atPhase(phase);
  }
};

class TWordLoad {
 public:
  using TSettings = TLoadSettings;
  struct TResult {
    TSharedEntries entries;
    std::uint64_t words = 0;
    // A read that failed part-way: the words before it are in `entries`.
    std::exception_ptr failure;
  };

  // The pool must outlive the load; its texts are only read, but the load's
  // new texts are staged in it.
  TWordLoad(TWorkers& workers, TTextPool& pool, TLoadCounters& counters, TLoadSettings settings = {})
      : workers_(workers), pool_(pool), counters_(counters), settings_(settings) {}

  // Loads `path`.  The new texts of the result are staged in the pool, for
  // the caller to take in (CommitStaged) or drop.  Throws EInOutError when
  // the file cannot be opened, TStopped once `stop` is asked,
  // std::bad_alloc, and std::length_error for more words than a list holds;
  // then nothing is staged.
  TResult Run(const std::string& path, std::stop_token stop);

  // What a Run that threw had built (its tables, its texts) is kept until
  // the load goes or this is called, so that the caller can tell the end
  // first: handing gigabytes back to the system takes a while.
  void FreeLeftovers() noexcept { leftovers_.clear(); }

  // The chunk size for a file of `size` bytes on `workers` workers: about
  // eight chunks a worker, from 64 KiB to 1 MiB, whole pages.
  static std::size_t ChunkBytes(std::uint64_t size, std::size_t workers);

 private:
  TWorkers& workers_;
  TTextPool& pool_;
  TLoadCounters& counters_;
  const TSettings settings_;
  std::vector<std::shared_ptr<void>> leftovers_;
};

}  // namespace contaparole
