#pragma once

namespace contaparole {

// The phases of the load, thin and count road, for the benchmark's per-phase
// table.  Wait is the time the command's thread waits for a reader thread's
// next block; that thread's reads and filtering count as read and filter, so
// the phases of a load read ahead add up to more than its wall time.
enum class TRoadPhase { Read, Filter, Wait, Intern, Sort, Lists, Thin, Count };
inline constexpr int kRoadPhases = 8;
const char* RoadPhaseName(TRoadPhase phase);

// Wall time, minor page faults and peak RSS of the process at the end of
// each phase, summed over a run.  Reading the clock and
// the fault counter costs two system calls, so a phase is timed per block of
// the file, never per word.
struct TRoadPhaseTotals {
  double ms[kRoadPhases] = {};
  long faults[kRoadPhases] = {};
  long peakRssKib[kRoadPhases] = {};
};

// Null unless a benchmark measures; then every phase scope adds to it.  Only
// the thread that runs the command touches it: another thread measures into
// totals of its own, added with AddRoadPhases once it has been joined.
extern TRoadPhaseTotals* gRoadPhases;

// Adds `more` to gRoadPhases, when it is set: times and faults summed, the
// peak the larger.
void AddRoadPhases(const TRoadPhaseTotals& more);

// Adds its lifetime to the phase; does nothing while its totals are null.
class TRoadPhaseScope {
 public:
  // On the command's thread: to gRoadPhases, with the faults of the whole
  // process (a sort's helper thread included).
  explicit TRoadPhaseScope(TRoadPhase phase);
  // On another thread: to `totals`, with that thread's faults only, as the
  // command's thread counts the rest.
  TRoadPhaseScope(TRoadPhase phase, TRoadPhaseTotals* totals);
  ~TRoadPhaseScope();
  TRoadPhaseScope(const TRoadPhaseScope&) = delete;
  TRoadPhaseScope& operator=(const TRoadPhaseScope&) = delete;

 private:
  TRoadPhaseScope(TRoadPhase phase, TRoadPhaseTotals* totals, int who);

  TRoadPhaseTotals* totals_ = nullptr;
  int who_ = 0;  // whose faults: the process's or this thread's
  int phase_ = 0;
  double startMs_ = 0;
  long startFaults_ = 0;
};

}  // namespace contaparole
