#pragma once

#include <algorithm>
#include <cstddef>

namespace contaparole {

// The calling thread's share of a read that two threads filter at once, each
// also counting a part of the last read's words, and the calling one reading
// the next.  Either core may run slower for a while on a shared machine, so
// after each read cut in two the share moves by half of what would have made
// both threads finish together, as far as the bytes each filtered tell the
// cost of a byte.  Half, and at most kMostStep at once, since a thread held
// up by the machine for one read says little of the next.  It stays within
// [kLeast, kMost], so that each thread keeps some bytes whose time tells
// their cost; a read left whole (no line end past the share) moves it back
// toward the middle, so that long lines do not hold it at an end.
class TShareOfRead {
 public:
  static constexpr double kLeast = 0.02, kMost = 0.98, kMostStep = 0.1;

  struct Times {
    double hereMs = 0, thereMs = 0;              // until each thread finished
    double filterHereMs = 0, filterThereMs = 0;  // of which filtering its part
  };

  double Share() const { return share_; }

  // After a read cut in two: `hereBytes` filtered here, `thereBytes` there.
  void Follow(const Times& t, std::size_t hereBytes, std::size_t thereBytes) {
    if (hereBytes == 0 || thereBytes == 0) return;
    // Moving one byte from here to there changes the difference by this much.
    const double perByte =
        t.filterHereMs / static_cast<double>(hereBytes) + t.filterThereMs / static_cast<double>(thereBytes);
    if (!(perByte > 0)) return;
    const double shift = (t.hereMs - t.thereMs) / perByte / static_cast<double>(hereBytes + thereBytes);
    share_ = std::clamp(share_ - std::clamp(shift / 2, -kMostStep, kMostStep), kLeast, kMost);
  }

  // After a read that had no line end past the share, filtered whole here.
  void Uncut() { share_ = share_ > 0.5 ? std::max(0.5, share_ - kMostStep) : std::min(0.5, share_ + kMostStep); }

 private:
  double share_ = 0.5;
};

}  // namespace contaparole
