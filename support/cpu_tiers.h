#pragma once

#include <vector>

#include "cpu_tier.h"

namespace contaparole::testing {

// The tiers this CPU runs, narrowest first.
inline std::vector<TCpuTier> TiersHere() {
  std::vector<TCpuTier> tiers;
  for (const TCpuTier tier : {TCpuTier::Portable, TCpuTier::Sse2, TCpuTier::Avx2, TCpuTier::Avx512})
    if (tier <= WidestTier()) tiers.push_back(tier);
  return tiers;
}

// The tier in use for a scope; as it was after, whatever assertion returns early.
class TTierFor {
 public:
  explicit TTierFor(TCpuTier tier) : was_(CpuTier()) { SetCpuTier(tier); }
  ~TTierFor() { SetCpuTier(was_); }
  TTierFor(const TTierFor&) = delete;
  TTierFor& operator=(const TTierFor&) = delete;

 private:
  TCpuTier was_;
};

}  // namespace contaparole::testing
