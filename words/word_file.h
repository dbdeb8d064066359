#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace contaparole {

class TLineFilter;
class TPairCounter;
class TSecondHand;

// How far a load has come.
struct TLoadProgress {
  std::uint64_t bytesRead = 0;
  std::int64_t fileSize = -1;  // -1 when not known (a FIFO, a file under /proc)
  std::uint64_t words = 0;
};

// Told before the first read, after every block and every 50 ms while the
// data is slow to come; returns false to stop the load.
using TProgressHook = std::function<bool(const TLoadProgress&)>;

// Raised by ReadWordFile when its progress hook asked it to stop.
class TLoadStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "load stopped"; }
};

// Reads the word file at `path` (UTF-8 path) through a large buffer and calls
// onWord once per line, with the line reduced to its valid bytes.
// Throws EInOutError when the file cannot be opened or a read fails; lines
// completed before a failed read have already been handed to onWord.  The file
// is closed on every way out.  A broken pipe counts as the end of the data.
// Opening never waits: a FIFO without a writer reads as an empty file, and
// while a writer is slow the hook is still told every 50 ms, so that an
// endless or stalled source can be stopped.
void ReadWordFile(const std::string& path, const std::function<void(std::string_view)>& onWord,
                  const TProgressHook& onProgress = {});

// Whether a thread of its own reads and filters the file a block ahead of
// the thread that takes its words, so that both cores work.
enum class TReadAhead {
  Machine,  // where this process may run on two CPUs or more (its affinity,
            // so `taskset -c 0` reads on one thread), unless the file is a
            // regular one under 1 MiB, which a thread would not pay for
  Never,
  Always,   // whatever the file, where a thread can be started
  Split,    // a regular file, whatever its size, read in halves on two
            // threads (ReadBlocksSplit), every read cut, where a second one
            // is given; other files as with Always
};

// ReadWordFile by blocks: onSize(bytes) first, with the file's size (0 when
// unknown, as for a pipe), then onBlock(filter) after each block read, where
// filter.WordCount() and filter.Word(i) are the lines completed so far that
// were not seen yet.  Errors, waiting and the hook as ReadWordFile.
// onSize, onBlock and the hook run on the calling thread, in the same order
// whether the file is read ahead or not.  A reader thread ends before this
// returns or throws; what it threw (EInOutError, std::bad_alloc) is thrown
// here after the words of the blocks before it, as without the thread.
// With `second`, a regular file of 1 MiB or more (any, with Split) is read
// in halves filtered on both threads instead, where two CPUs may be used.
// With `hashAhead`, the filters of either way hash (HashText), so that the
// words are hashed on the thread that filters them (filter.Hashed() then
// tells onBlock); the filter of the loop on one thread hashes nothing.
// With `pairs` as well, the two halves of a read go to `pairs` where it takes
// them, counted beside the filtering of the next read, instead of to onBlock.
void ReadWordBlocks(const std::string& path, const std::function<void(std::uint64_t)>& onSize,
                    const std::function<void(const TLineFilter&)>& onBlock,
                    const TProgressHook& onProgress = {}, TReadAhead readAhead = TReadAhead::Machine,
                    bool hashAhead = false, TSecondHand* second = nullptr, TPairCounter* pairs = nullptr);

}  // namespace contaparole
