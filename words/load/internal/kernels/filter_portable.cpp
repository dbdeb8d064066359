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
  static const unsigned char* WholeLines(TCore&, const unsigned char* p, const unsigned char*, std::size_t&) {
    return p;
  }
  static constexpr bool kManyHashes = false;
  static std::size_t HashMany(const char*, const std::uint64_t*, std::size_t, THashLists&) { return 0; }
};

}  // namespace

extern const TFilterKernels kPortableFilterKernels = KernelsOf<TPortable>(TCpuTier::Portable);

}  // namespace contaparole
