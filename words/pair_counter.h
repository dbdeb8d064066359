#pragma once

namespace contaparole {

class TLineFilter;

// Takes the words of the two blocks of one read (ReadBlocksSplit's halves)
// at once, counting them on two threads beside other work: Begin on the
// calling thread, then Count(0) and Count(1), which may run at the same time
// on two threads, then End on the calling thread.  The filters stay
// unchanged until End.  A load that fails or is stopped in between may leave
// a pair begun and never counted: the counter is then dropped with the load.
class TPairCounter {
 public:
  virtual ~TPairCounter() = default;
  // Takes the blocks (`second` null when only `first` is handed on) as
  // onBlock(first) and onBlock(*second) would, up to the counting; false,
  // having taken nothing, when they must be handed on one by one instead.
  virtual bool Begin(const TLineFilter& first, const TLineFilter* second) = 0;
  // Counts the words of `part` of both blocks.  Allocates nothing with
  // malloc, so that it may run on a small thread.
  virtual void Count(unsigned part) = 0;
  // What is left once both parts are counted.
  virtual void End() = 0;
};

}  // namespace contaparole
