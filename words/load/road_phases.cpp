/*
 * Times phases into the totals gRoadPhases points at. A scope takes readings when made and adds
 * the differences when destroyed. A worker's clock gathers laps in its own array until AddToTotals
 * moves them over.
 */
#include "road_phases.h"

#include <sys/resource.h>

#include <ctime>

namespace contaparole {

TRoadPhaseTotals* gRoadPhases = nullptr;

const char* RoadPhaseName(TRoadPhase phase) {
  // In the enum's order, since its value is the index.
  static const char* const kNames[kRoadPhases] = {"read", "filter", "tally", "scan", "texts",
                                                  "sort", "lists",  "thin",  "count"};
  return kNames[static_cast<int>(phase)];
}

namespace {

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

rusage usageNow() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage;
}

}  // namespace

TRoadPhaseScope::TRoadPhaseScope(TRoadPhase phase) {
  if (!gRoadPhases) return;
  totals_ = gRoadPhases;
  phase_ = static_cast<int>(phase);
  startFaults_ = usageNow().ru_minflt;
  startMs_ = nowMs();
}

TRoadPhaseScope::~TRoadPhaseScope() {
  if (!totals_) return;
  // The clock is read last at the start and first here, which keeps both getrusage calls out of
  // the time.
  const double ms = nowMs() - startMs_;
  const rusage usage = usageNow();
  totals_->ms[phase_] += ms;
  totals_->faults[phase_] += usage.ru_minflt - startFaults_;
  // Assigned, not added: ru_maxrss is already the process's peak so far.
  totals_->peakRssKib[phase_] = usage.ru_maxrss;
}

TWorkerClock::TWorkerClock() : on_(gRoadPhases != nullptr) {
  if (on_) lastMs_ = nowMs();
}

void TWorkerClock::Mark(TRoadPhase phase) {
  if (!on_) return;
  const double now = nowMs();
  ms_[static_cast<int>(phase)] += now - lastMs_;
  lastMs_ = now;
}

void TWorkerClock::AddToTotals() {
  if (!on_ || !gRoadPhases) return;
  for (int i = 0; i < kRoadPhases; ++i) {
    gRoadPhases->ms[i] += ms_[i];
    // Zeroed so that a second call does not add the same time twice.
    ms_[i] = 0;
  }
  lastMs_ = nowMs();
}

}  // namespace contaparole
