/*
 * Keeps one process-wide tier in an atomic, set during static initialization and read through
 * CpuTier. Both ways of setting it, the environment variable and SetCpuTier, take the minimum with
 * WidestTier, so a tier this CPU lacks is not stored. Those minimums rely on the enumerators
 * standing narrowest first.
 */
#include "cpu_tier.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace contaparole {

const char* TierName(TCpuTier tier) {
  switch (tier) {
    case TCpuTier::Portable: return "portable";
    case TCpuTier::Sse2: return "sse2";
    case TCpuTier::Avx2: return "avx2";
    case TCpuTier::Avx512: return "avx512";
  }
  return "portable";
}

std::optional<TCpuTier> TierNamed(std::string_view name) {
  for (const TCpuTier tier : {TCpuTier::Portable, TCpuTier::Sse2, TCpuTier::Avx2, TCpuTier::Avx512})
    if (name == TierName(tier)) return tier;
  return std::nullopt;
}

TCpuTier WidestTier() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // The CPU is asked on the first call only; later calls return the stored answer.
  static const TCpuTier widest = [] {
    __builtin_cpu_init();
    // The builtin takes only a literal.
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") &&
                      __builtin_cpu_supports("ssse3");
    // Tiers nest: a CPU with the AVX-512 sets but without bmi2 fails avx2, so it gets Sse2.
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                        __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512vpopcntdq");
    if (avx512) return TCpuTier::Avx512;
    if (avx2) return TCpuTier::Avx2;
    return TCpuTier::Sse2;  // every x86-64 has it
  }();
  return widest;
#else
  return TCpuTier::Portable;
#endif
}

namespace {

TCpuTier StartTier() {
  TCpuTier tier = WidestTier();
  // An unknown name leaves the widest tier; "avx512" on an AVX2 CPU gives min(Avx2, Avx512) =
  // Avx2.
  if (const char* asked = std::getenv("CONTAPAROLE_SIMD"))
    if (const std::optional<TCpuTier> named = TierNamed(asked)) tier = std::min(tier, *named);
  return tier;
}

std::atomic<TCpuTier> gTier{StartTier()};

}  // namespace

TCpuTier CpuTier() { return gTier.load(std::memory_order_relaxed); }

// Relaxed order is enough, since no other data is published along with the tier.
void SetCpuTier(TCpuTier tier) { gTier.store(std::min(tier, WidestTier()), std::memory_order_relaxed); }

}  // namespace contaparole
