#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace contaparole {

// Hands the heap's free memory back to the system, which the allocator
// would otherwise keep.
inline void ReturnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace contaparole
