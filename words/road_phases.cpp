#include "road_phases.h"

#include <sys/resource.h>

#include <ctime>

namespace contaparole {

TRoadPhaseTotals* gRoadPhases = nullptr;

const char* RoadPhaseName(TRoadPhase phase) {
  static const char* const kNames[kRoadPhases] = {"read", "filter", "intern", "sort",
                                                  "lists", "thin", "count"};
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
  phase_ = static_cast<int>(phase);
  startFaults_ = usageNow().ru_minflt;
  startMs_ = nowMs();
}

TRoadPhaseScope::~TRoadPhaseScope() {
  if (phase_ < 0 || !gRoadPhases) return;
  const double ms = nowMs() - startMs_;
  const rusage usage = usageNow();
  gRoadPhases->ms[phase_] += ms;
  gRoadPhases->faults[phase_] += usage.ru_minflt - startFaults_;
  gRoadPhases->peakRssKib[phase_] = usage.ru_maxrss;
}

}  // namespace contaparole
