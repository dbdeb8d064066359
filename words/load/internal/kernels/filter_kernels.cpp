/*
 * Maps a CPU tier to the kernel table built for it; builds for processors other than x86-64 have
 * the portable table alone.
 */
#include "filter_kernels.h"

namespace contaparole {

extern const TFilterKernels kPortableFilterKernels;
#if defined(__x86_64__)
extern const TFilterKernels kSse2FilterKernels;
extern const TFilterKernels kAvx2FilterKernels;
extern const TFilterKernels kAvx512FilterKernels;
#endif

const TFilterKernels& FilterKernels(TCpuTier tier) {
#if defined(__x86_64__)
  switch (tier) {
    case TCpuTier::Avx512: return kAvx512FilterKernels;
    case TCpuTier::Avx2: return kAvx2FilterKernels;
    case TCpuTier::Sse2: return kSse2FilterKernels;
    // Falls out to the return below, shared with the other builds.
    case TCpuTier::Portable: break;
  }
#else
  (void)tier;
#endif
  return kPortableFilterKernels;
}

}  // namespace contaparole
