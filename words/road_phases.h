#pragma once

namespace contaparole {

// The phases of the load, thin and count road, for the benchmark's per-phase
// table.
enum class TRoadPhase { Read, Filter, Intern, Sort, Lists, Thin, Count };
inline constexpr int kRoadPhases = 7;
const char* RoadPhaseName(TRoadPhase phase);

// Wall time, minor page faults and peak RSS at the end of each phase, summed
// over a run.  Reading the clock and the fault counter costs two system
// calls, so a phase is timed per block of the file, never per word.
struct TRoadPhaseTotals {
  double ms[kRoadPhases] = {};
  long faults[kRoadPhases] = {};
  long peakRssKib[kRoadPhases] = {};
};

// Null unless a benchmark measures; then every phase scope adds to it.
extern TRoadPhaseTotals* gRoadPhases;

// Adds its lifetime to the phase; does nothing while gRoadPhases is null.
class TRoadPhaseScope {
 public:
  explicit TRoadPhaseScope(TRoadPhase phase);
  ~TRoadPhaseScope();
  TRoadPhaseScope(const TRoadPhaseScope&) = delete;
  TRoadPhaseScope& operator=(const TRoadPhaseScope&) = delete;

 private:
  int phase_ = -1;  // -1 while nothing is measured
  double startMs_ = 0;
  long startFaults_ = 0;
};

}  // namespace contaparole
