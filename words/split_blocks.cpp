#include "split_blocks.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "road_phases.h"
#include "share_of_read.h"

namespace contaparole {

namespace {

double nowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The next read, made on the calling thread while the second filters, so
// that the second thread does not wait for it.  Its bytes count in the
// progress, and what it met comes out, only where the loop on one thread
// would have read them.
struct TReadAheadOfTurn {
  std::size_t size = 0;
  bool made = false;
  std::exception_ptr failed;

  // The block read ahead, in its turn, or else one read now into `into`.
  std::size_t Take(const TWordSource& source, std::vector<char>& into, TLoadProgress& progress,
                   const std::function<void()>& tell) {
    const TReadAheadOfTurn taken = std::exchange(*this, {});
    if (taken.failed) std::rethrow_exception(taken.failed);
    if (!taken.made) return source.ReadWaiting(into.data(), into.size(), progress, tell);
    CountBlock(progress, taken.size);
    return taken.size;
  }

  void Make(const TWordSource& source, std::vector<char>& into) {
    try {
      const ssize_t got = source.Read(into.data(), into.size());
      made = got >= 0;  // else nothing there yet: read again, waiting, in turn
      if (made) size = static_cast<std::size_t>(got);
    } catch (...) {
      failed = std::current_exception();
    }
  }
};

}  // namespace

bool ReadBlocksSplit(const TWordSource& source, bool hashing, std::size_t leastSplit, TSecondHand& second,
                     TLoadProgress& progress, const std::function<void(const TLineFilter&)>& hand,
                     const std::function<void()>& tell, TPairCounter* pairs) {
  if (!second.Ready()) return false;
  // One read is filtered while the next comes into the other buffer.
  std::array<std::vector<char>, 2> buffers{std::vector<char>(kSplitRead), std::vector<char>(kSplitRead)};
  // Two pairs of filters, so that one pair's words are counted while the
  // next read is filtered into the other.  In a pair, the first part of a
  // read continues the file; the second, cut after a line end, starts afresh
  // on the other thread, within the room reserved here (the cut leaves it
  // less than a read).
  // The second pair is only used with `pairs`.
  std::array<TLineFilter, 4> filters{TLineFilter(hashing), TLineFilter(hashing), TLineFilter(hashing),
                                     TLineFilter(hashing)};
  {
    const TRoadPhaseScope phase(TRoadPhase::Filter);
    for (std::size_t k = 0; k < (pairs ? 4u : 2u); ++k) filters[k].Reserve(kSplitRead);
  }
  int pair = 0;  // the pair the next read goes to
  // Whether `pairs` took the other pair's words, to be counted beside the
  // next read's filtering: one wait per read for both threads instead of
  // three (one to filter, one per part to count).
  bool pending = false;
  const auto endPending = [&] {
    const TRoadPhaseScope phase(TRoadPhase::Intern);
    pairs->End();
    pending = false;
  };
  // Counts the words taken, on their own: before anything that must come
  // after them (a read made in turn, whose error would come out; a block
  // filtered whole; the end).
  const auto countPending = [&] {
    if (!pending) return;
    {
      const TRoadPhaseScope phase(TRoadPhase::Intern);
      second.Run([&] { pairs->Count(0); }, [&] { pairs->Count(1); });
    }
    endPending();
  };
  TShareOfRead share;
  TLineFilter* last = &filters[0];  // the one that took the data read last
  int in = 0;                       // the buffer the next block comes into
  TReadAheadOfTurn next;            // made while the last block was filtered, if it was
  for (;;) {
    if (!next.made) countPending();
    const std::size_t size = next.Take(source, buffers[in], progress, tell);
    if (size == 0) break;
    const char* const data = buffers[in].data();
    TLineFilter& first = filters[2 * pair];
    TLineFilter& rest = filters[2 * pair + 1];
    if (last != &first) first.ContinueFrom(*last);
    last = &first;
    const std::size_t from = std::min(size - 1, static_cast<std::size_t>(static_cast<double>(size) * share.Share()));
    const auto* const cut =
        size < leastSplit ? nullptr : static_cast<const char*>(std::memchr(data + from, '\n', size - from));
    const std::size_t firstSize = cut ? static_cast<std::size_t>(cut - data) + 1 : size;
    if (firstSize == size) {
      if (size >= leastSplit) share.Uncut();
      countPending();
      {
        const TRoadPhaseScope phase(TRoadPhase::Filter);
        first.FeedBlock(data, size);
      }
      hand(first);
      tell();
      if (first.Ended()) break;
      continue;
    }
    rest.StartAfterLineEnd();
    TShareOfRead::Times times;
    {
      // The read made meanwhile, and the last read's counting, included.
      const TRoadPhaseScope phase(TRoadPhase::Filter);
      // Both from here, so that the second thread's time holds its waking.
      const double start = nowMs();
      second.Run(
          [&] {
            if (pending) pairs->Count(0);
            const double filterStart = nowMs();
            first.FeedBlock(data, firstSize);
            times.filterHereMs = nowMs() - filterStart;
            if (!first.Ended()) next.Make(source, buffers[1 - in]);
            times.hereMs = nowMs() - start;
          },
          [&] {
            if (pending) pairs->Count(1);
            const double filterStart = nowMs();
            rest.FeedBlock(data + firstSize, size - firstSize);
            times.filterThereMs = nowMs() - filterStart;
            times.thereMs = nowMs() - start;
          });
    }
    if (pending) endPending();
    share.Follow(times, firstSize, size - firstSize);
    // Byte 26 in the first part: what follows it is no data.
    const TLineFilter* const handedRest = first.Ended() ? nullptr : &rest;
    if (handedRest) last = &rest;
    if (pairs && pairs->Begin(first, handedRest)) {
      // What hand would count.
      progress.words += first.WordCount() + (handedRest ? rest.WordCount() : 0);
      pending = true;
      pair = 1 - pair;
    } else {
      hand(first);
      if (handedRest) hand(rest);
    }
    tell();
    if (last->Ended()) break;
    in = 1 - in;
  }
  countPending();
  last->FinishBlock();
  hand(*last);
  return true;
}

}  // namespace contaparole
