#pragma once

#include <optional>
#include <string_view>

namespace contaparole {

// The instruction sets the load's kernels are written for, narrowest first.
// Each tier's kernels are compiled apart, for that tier alone; the one in use
// is chosen once, at start: the widest this CPU has, lowered (never raised)
// by the environment variable CONTAPAROLE_SIMD=portable|sse2|avx2|avx512.
enum class TCpuTier { Portable, Sse2, Avx2, Avx512 };

const char* TierName(TCpuTier tier);
std::optional<TCpuTier> TierNamed(std::string_view name);

// The widest tier this CPU (and this build) runs.
TCpuTier WidestTier();
// The tier the load uses now.
TCpuTier CpuTier();
// For tests and the benchmark: use `tier`, or the widest below it that this
// CPU runs.
void SetCpuTier(TCpuTier tier);

}  // namespace contaparole
