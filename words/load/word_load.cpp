#include "word_load.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <exception>
#include <vector>

#include "count_table.h"
#include "in_out_error.h"
#include "known_texts.h"
#include "road_phases.h"
#include "scan.h"
#include "sorted_entries.h"
#include "stopped.h"
#include "tallied_texts.h"
#include "word_list.h"
#include "word_source.h"

namespace contaparole {

namespace {

// What each worker keeps while the file is scanned, made on its first chunk.
struct TWorkerState {
  std::unique_ptr<TScanner> scanner;
  TCountTable table;
};

// On every way out of a load but success: the staged texts out of the pool,
// and they and what the load had built so far into `leftovers`, where the
// caller frees them once it has told the end.  What cannot be kept for want
// of memory goes at once.
class TKeepOnThrow {
 public:
  TKeepOnThrow(TTextPool& pool, std::vector<TWorkerState>& states, std::shared_ptr<const TKnownTexts>& known,
               TTalliedTexts& tallied, std::vector<std::shared_ptr<void>>& leftovers)
      : pool_(pool), states_(states), known_(known), tallied_(tallied), leftovers_(leftovers) {}
  ~TKeepOnThrow() {
    if (kept_) return;
    auto staged = pool_.TakeStaged();
    try {
      auto tables = std::make_shared<std::vector<TCountTable>>();
      tables->reserve(states_.size());
      for (TWorkerState& state : states_) tables->push_back(std::move(state.table));
      leftovers_.push_back(std::move(tables));
      leftovers_.push_back(std::const_pointer_cast<TKnownTexts>(std::move(known_)));
      leftovers_.push_back(std::make_shared<TTalliedTexts>(std::move(tallied_)));
      leftovers_.push_back(std::make_shared<std::vector<std::unique_ptr<TTextSegment>>>(std::move(staged)));
    } catch (...) {
    }
  }
  TKeepOnThrow(const TKeepOnThrow&) = delete;
  TKeepOnThrow& operator=(const TKeepOnThrow&) = delete;
  void Keep() { kept_ = true; }

 private:
  TTextPool& pool_;
  std::vector<TWorkerState>& states_;
  std::shared_ptr<const TKnownTexts>& known_;
  TTalliedTexts& tallied_;
  std::vector<std::shared_ptr<void>>& leftovers_;
  bool kept_ = false;
};

}  // namespace

std::size_t TWordLoad::ChunkBytes(std::uint64_t size, std::size_t workers) {
  constexpr std::uint64_t kLeast = 64 << 10, kMost = 1 << 20, kPage = 4096;
  const std::uint64_t share = size / (8 * std::max<std::size_t>(workers, 1));
  return static_cast<std::size_t>(std::clamp(share / kPage * kPage, kLeast, kMost));
}

TWordLoad::TResult TWordLoad::Run(const std::string& path, std::stop_token stop) {
  const TWordSource source(path);
  counters_.SetFileSize(source.KnownSize());
  const TScanner::TSizes sizes{settings_.readBytes, settings_.feedBytes};
  std::vector<TWorkerState> states(workers_.Count());
  std::shared_ptr<const TKnownTexts> known;  // while the texts are put together
  TTalliedTexts tallied;                     // its segments staged in the pool once put together
  TKeepOnThrow keep(pool_, states, known, tallied, leftovers_);
  const auto stateOf = [&](std::size_t worker) -> TWorkerState& {
    TWorkerState& state = states[worker];
    if (!state.scanner) {
      state.scanner = std::make_unique<TScanner>(source, sizes, &counters_);
      state.table.StopWith(&stop);
    }
    return state;
  };
  TResult result;
  {
    const TRoadPhaseScope phase(TRoadPhase::Scan);
    settings_.Enter(TRoadPhase::Scan);
    if (source.KnownSize() > 0) {
      const auto size = static_cast<std::uint64_t>(source.KnownSize());
      const std::uint64_t chunk = settings_.chunkBytes ? settings_.chunkBytes : ChunkBytes(size, workers_.Count());
      const std::size_t chunks = static_cast<std::size_t>((size + chunk - 1) / chunk);
      std::vector<TChunkNote> notes(chunks);
      std::vector<std::size_t> scannedBy(chunks, 0);
      TDataEnd end;
      // Words counted so far, chunks past the end included: past this many
      // the file surely holds more than a list can.
      std::atomic<std::uint64_t> counted{0};
      const std::uint64_t surelyTooMany = kMostListItems + workers_.Count() * (chunk + 1);
      workers_.ForEach(chunks, [&](std::size_t worker, std::size_t k) {
        if (stop.stop_requested()) throw TStopped();
        const std::uint64_t from = k * chunk;
        if (from >= end.Now()) return;  // past the end of the data
        const std::uint64_t to = k + 1 == chunks ? TScanner::kNoEnd : from + chunk;
        TWorkerState& state = stateOf(worker);
        notes[k] = state.scanner->ScanChunk(from, to, end, state.table, +1, stop);
        scannedBy[k] = worker;
        if (counted.fetch_add(notes[k].words, std::memory_order_relaxed) + notes[k].words > surelyTooMany)
          ThrowTooManyItems();
      });
      // Lines that start at or past the end of the data are no words: the
      // chunks that counted them count them again, backwards, each in the
      // table it counted them into.
      const std::uint64_t dataEnd = end.Now();
      std::vector<std::vector<std::size_t>> pastEnd(workers_.Count());
      for (std::size_t k = 0; k < chunks; ++k) {
        const TChunkNote& note = notes[k];
        if (note.firstLine == TChunkNote::kNoLine) continue;
        if (note.firstLine >= dataEnd)
          pastEnd[scannedBy[k]].push_back(k);
        else
          result.words += note.words;
      }
      workers_.ForEach(workers_.Count(), [&](std::size_t, std::size_t owner) {
        if (pastEnd[owner].empty()) return;
        TScanner again(source, sizes, nullptr);
        for (const std::size_t k : pastEnd[owner]) {
          const std::uint64_t from = k * chunk;
          TDataEnd itsEnd;
          const TChunkNote note = again.ScanChunk(from, k + 1 == chunks ? TScanner::kNoEnd : from + chunk, itsEnd,
                                                  states[owner].table, -1, stop);
          // Read again, the chunk must give back what it gave: a read that
          // fails now, or a file changed meanwhile, would take back other
          // words than were counted.
          if (note.words != notes[k].words) {
            if (itsEnd.Failure()) std::rethrow_exception(itsEnd.Failure());
            throw InOutErrorForErrno(EIO, path);
          }
        }
      });
      result.failure = end.Failure();
    } else {
      TWorkerState& state = stateOf(0);
      result.words = state.scanner->ScanStream(state.table, stop, result.failure, kMostListItems);
    }
    for (TWorkerState& state : states)
      if (state.scanner) state.scanner->Clock().AddToTotals();
  }
  if (result.words > kMostListItems) ThrowTooManyItems();

  std::vector<TCountTable*> tables;
  for (TWorkerState& state : states)
    if (state.scanner) tables.push_back(&state.table);
  {
    const TRoadPhaseScope phase(TRoadPhase::Texts);
    settings_.Enter(TRoadPhase::Texts);
    known = std::make_shared<const TKnownTexts>(pool_, workers_, stop);
    TallyTexts(tables, *known, static_cast<TTextId>(pool_.Size()), pool_.OffsetBits(), workers_, stop, tallied);
    known.reset();
    pool_.Stage(std::move(tallied.segments));
  }
  // The tables' texts are in the pool now.
  states.clear();
  {
    const TRoadPhaseScope phase(TRoadPhase::Sort);
    settings_.Enter(TRoadPhase::Sort);
    result.entries = SortedEntries(tallied.keyed, pool_, workers_, stop);
  }
  keep.Keep();
  return result;
}

}  // namespace contaparole
