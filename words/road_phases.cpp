/*
 * Measures a stretch of code: a scope reads the fault counter and the clock when built, and adds
 * the differences to a totals table when destroyed. Another thread's table is merged in afterwards
 * without a lock, so the merge must not overlap other use.
 */
#include "road_phases.h"

#include <sys/resource.h>

#include <algorithm>
#include <ctime>

namespace contaparole {

TRoadPhaseTotals* gRoadPhases = nullptr;

const char* RoadPhaseName(TRoadPhase phase) {
  // Indexed by the enum's value, so the order must follow TRoadPhase.
  static const char* const kNames[kRoadPhases] = {"read", "filter", "wait", "intern",
                                                  "sort", "lists",  "thin", "count"};
  return kNames[static_cast<int>(phase)];
}

void AddRoadPhases(const TRoadPhaseTotals& more) {
  if (!gRoadPhases) return;
  for (int i = 0; i < kRoadPhases; ++i) {
    gRoadPhases->ms[i] += more.ms[i];
    gRoadPhases->faults[i] += more.faults[i];
    gRoadPhases->peakRssKib[i] = std::max(gRoadPhases->peakRssKib[i], more.peakRssKib[i]);
  }
}

namespace {

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // 2 s and 500000 ns give 2000.5 ms.
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

rusage usageNow(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage;
}

}  // namespace

TRoadPhaseScope::TRoadPhaseScope(TRoadPhase phase) : TRoadPhaseScope(phase, gRoadPhases, RUSAGE_SELF) {}

// Linux gives the process's peak RSS with a thread's own usage too.
TRoadPhaseScope::TRoadPhaseScope(TRoadPhase phase, TRoadPhaseTotals* totals)
    : TRoadPhaseScope(phase, totals, RUSAGE_THREAD) {}

TRoadPhaseScope::TRoadPhaseScope(TRoadPhase phase, TRoadPhaseTotals* totals, int who) {
  if (!totals) return;
  totals_ = totals;
  who_ = who;
  phase_ = static_cast<int>(phase);
  startFaults_ = usageNow(who_).ru_minflt;
  // Read last here and first in the destructor, so that the getrusage calls stay out of the
  // measured time.
  startMs_ = nowMs();
}

TRoadPhaseScope::~TRoadPhaseScope() {
  if (!totals_) return;
  const double ms = nowMs() - startMs_;
  const rusage usage = usageNow(who_);
  totals_->ms[phase_] += ms;
  totals_->faults[phase_] += usage.ru_minflt - startFaults_;
  // A high-water mark never falls, so the latest reading replaces the earlier one instead of being
  // summed.
  totals_->peakRssKib[phase_] = usage.ru_maxrss;
}

}  // namespace contaparole
