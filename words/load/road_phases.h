#pragma once

namespace contaparole {

// The phases of the load, thin and count road, for the benchmark's per-phase
// table.  Read, filter and tally are the workers' time reading the file,
// turning bytes into words and counting each word, summed over the workers;
// scan is the wall time of those three on all workers at once.  Texts puts
// the workers' counts together, finds the texts the pool holds already and
// writes the new ones, sort orders them, lists makes the lists take them;
// thin and count are the two buttons.
enum class TRoadPhase { Read, Filter, Tally, Scan, Texts, Sort, Lists, Thin, Count };
inline constexpr int kRoadPhases = 9;
const char* RoadPhaseName(TRoadPhase phase);

// Wall time, minor page faults and peak RSS of the process at the end of
// each phase, summed over a run (read, filter and tally: time only).
struct TRoadPhaseTotals {
  double ms[kRoadPhases] = {};
  long faults[kRoadPhases] = {};
  long peakRssKib[kRoadPhases] = {};
};

// Null unless a benchmark measures; then every phase scope adds to it.  Only
// the thread that runs a step touches it; the workers keep their own times
// (TWorkerClock), which that thread adds once they are done.
extern TRoadPhaseTotals* gRoadPhases;

// Adds its lifetime to the phase; does nothing while gRoadPhases is null.
class TRoadPhaseScope {
 public:
  explicit TRoadPhaseScope(TRoadPhase phase);
  ~TRoadPhaseScope();
  TRoadPhaseScope(const TRoadPhaseScope&) = delete;
  TRoadPhaseScope& operator=(const TRoadPhaseScope&) = delete;

 private:
  TRoadPhaseTotals* totals_ = nullptr;
  int phase_ = 0;
  double startMs_ = 0;
  long startFaults_ = 0;
};

// A worker's own time in the phases of the scan, read from the clock only
// while a benchmark measures.
class TWorkerClock {
 public:
  TWorkerClock();
  // The time since the last Mark (or since made) goes to `phase`.
  void Mark(TRoadPhase phase);
  // Adds what it counted to gRoadPhases and starts again from nothing.
  void AddToTotals();

 private:
  bool on_;
  double lastMs_ = 0;
  double ms_[kRoadPhases] = {};
};

}  // namespace contaparole
