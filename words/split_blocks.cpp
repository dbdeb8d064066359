#include "split_blocks.h"

#include <array>
#include <cstring>
#include <vector>

#include "road_phases.h"

namespace contaparole {

bool ReadBlocksSplit(const TWordSource& source, bool hashing, std::size_t leastSplit, TSecondHand& second,
                     TLoadProgress& progress, const std::function<void(const TLineFilter&)>& hand,
                     const std::function<void()>& tell) {
  if (!second.Ready()) return false;
  std::vector<char> data(kSplitRead);
  // The first part of a read continues the file; the second, cut after a
  // line end, starts afresh on the other thread, within the room reserved
  // here (the cut leaves it at most half of a read).
  std::array<TLineFilter, 2> filters{TLineFilter(hashing), TLineFilter(hashing)};
  TLineFilter& first = filters[0];
  TLineFilter& rest = filters[1];
  {
    const TRoadPhaseScope phase(TRoadPhase::Filter);
    for (TLineFilter& filter : filters) filter.Reserve(kSplitRead);
  }
  TLineFilter* last = &first;  // the one that took the data read last
  for (;;) {
    const std::size_t size = source.ReadWaiting(data.data(), data.size(), progress, tell);
    if (size == 0) break;
    if (last != &first) first.ContinueFrom(*last);
    last = &first;
    const char* const middle = data.data() + size / 2;
    const auto* const cut =
        size < leastSplit ? nullptr : static_cast<const char*>(std::memchr(middle, '\n', size - size / 2));
    const std::size_t firstSize = cut ? static_cast<std::size_t>(cut - data.data()) + 1 : size;
    if (firstSize == size) {
      {
        const TRoadPhaseScope phase(TRoadPhase::Filter);
        first.FeedBlock(data.data(), size);
      }
      hand(first);
      tell();
      if (first.Ended()) break;
      continue;
    }
    rest.StartAfterLineEnd();
    {
      const TRoadPhaseScope phase(TRoadPhase::Filter);
      second.Run([&] { first.FeedBlock(data.data(), firstSize); },
                 [&] { rest.FeedBlock(data.data() + firstSize, size - firstSize); });
    }
    hand(first);
    if (!first.Ended()) {  // byte 26: what follows it is no data
      last = &rest;
      hand(rest);
    }
    tell();
    if (last->Ended()) break;
  }
  last->FinishBlock();
  hand(*last);
  return true;
}

}  // namespace contaparole
