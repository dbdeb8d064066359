// The filter's kernels in plain C++, for any CPU.
#include "filter_loop.h"

namespace contaparole {
namespace {

struct TPortable {
  static constexpr std::size_t kRun = 16;
  // A bit for each of the 16 bytes at p that is not one of a-z.
  static std::uint64_t NotLowercase(const unsigned char* p) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= std::uint64_t{p[i] < 'a' || p[i] > 'z'} << i;
    return bits;
  }
  static bool ShortKeptBytesWellFormed(const char* p, std::size_t n) { return KeptBytesWellFormed(p, n); }
  static constexpr bool kWholeLines = false;
  static constexpr bool kManyHashes = false;
};

}  // namespace

extern const TFilterKernels kPortableFilterKernels = KernelsOf<TPortable>();

}  // namespace contaparole
