#include "word_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "both_cores.h"
#include "in_out_error.h"
#include "line_filter.h"
#include "read_ahead.h"
#include "split_blocks.h"
#include "road_phases.h"
#include "word_source.h"

namespace contaparole {

namespace {

// Closes the file on every way out, also when a read throws.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { ::close(fd_); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Below this a regular file is read on the calling thread: a thread would
// cost about what it saves.
constexpr std::uint64_t kReadAheadMinBytes = 1 << 20;

bool readsAhead(TReadAhead readAhead, std::int64_t knownSize) {
  switch (readAhead) {
    case TReadAhead::Never: return false;
    case TReadAhead::Always:
    case TReadAhead::Split: return true;
    case TReadAhead::Machine: break;
  }
  if (knownSize >= 0 && static_cast<std::uint64_t>(knownSize) < kReadAheadMinBytes) return false;
  return SecondCoreAvailable();
}

// Whether a regular file of `size` bytes (-1: not one) is read in halves:
// where the machine's way would read it ahead, or always with Split.
bool readsSplit(TReadAhead readAhead, std::int64_t size) {
  if (size < 0 || readAhead == TReadAhead::Always) return false;
  return readsAhead(readAhead, size);
}

// The whole road on the calling thread: read a block, filter it, hand it on.
void readInline(const TWordSource& source, TLoadProgress& progress,
                const std::function<void(const TLineFilter&)>& hand, const std::function<void()>& tell) {
  std::vector<char> block(kBlockSize);
  TLineFilter filter;
  while (!filter.Ended()) {
    const std::size_t got = source.ReadWaiting(block.data(), block.size(), progress, tell);
    if (got == 0) break;
    {
      const TRoadPhaseScope phase(TRoadPhase::Filter);
      filter.FeedBlock(block.data(), got);
    }
    hand(filter);
    tell();
  }
  filter.FinishBlock();
  hand(filter);
}

}  // namespace

ssize_t TWordSource::Read(char* data, std::size_t size) const {
  for (;;) {
    const ssize_t got = ::read(fd, data, size);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return -1;
    if (errno == EPIPE) return 0;  // a broken pipe is the end of the data
    throw InOutErrorForErrno(errno, path);
  }
}

void TWordSource::Wait() const {
  pollfd waiting{fd, POLLIN, 0};
  ::poll(&waiting, 1, kWaitMs);
}

std::size_t TWordSource::ReadWaiting(char* data, std::size_t size, TLoadProgress& progress,
                                     const std::function<void()>& whileWaiting) const {
  for (;;) {
    ssize_t got;
    {
      const TRoadPhaseScope phase(TRoadPhase::Read);
      got = Read(data, size);
    }
    if (got >= 0) {
      CountBlock(progress, static_cast<std::size_t>(got));
      return static_cast<std::size_t>(got);
    }
    Wait();
    whileWaiting();
  }
}

void ReadWordBlocks(const std::string& path, const std::function<void(std::uint64_t)>& onSize,
                    const std::function<void(const TLineFilter&)>& onBlock, const TProgressHook& onProgress,
                    TReadAhead readAhead, bool hashAhead, TSecondHand* second, TPairCounter* pairs) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever if none comes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw InOutErrorForErrno(errno, path);
  const FileDescriptor file(fd);

  // Linux opens a folder for reading; the name of a folder is no word file.
  struct stat info {};
  const bool known = ::fstat(file.get(), &info) == 0;
  if (known && S_ISDIR(info.st_mode)) throw InOutErrorForErrno(EISDIR, path);
  onSize(known && S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0);

  TLoadProgress progress;
  // Files under /proc say 0 whatever they hold.
  if (known && S_ISREG(info.st_mode) && info.st_size > 0) progress.fileSize = info.st_size;
  const auto tell = [&] {
    if (onProgress && !onProgress(progress)) throw TLoadStopped();
  };
  const auto hand = [&](const TLineFilter& filter) {
    progress.words += filter.WordCount();
    onBlock(filter);
  };

  tell();
  const TWordSource source{file.get(), path};
  const std::int64_t regularSize = known && S_ISREG(info.st_mode) ? info.st_size : -1;
  if (second && readsSplit(readAhead, regularSize) &&
      ReadBlocksSplit(source, hashAhead, readAhead == TReadAhead::Split ? 0 : kLeastSplit, *second, progress,
                      hand, tell, pairs))
    return;
  if (readsAhead(readAhead, progress.fileSize) && ReadBlocksAhead(source, hashAhead, progress, hand, tell)) return;
  readInline(source, progress, hand, tell);
}

void ReadWordFile(const std::string& path, const std::function<void(std::string_view)>& onWord,
                  const TProgressHook& onProgress) {
  ReadWordBlocks(
      path, [](std::uint64_t) {},
      [&](const TLineFilter& filter) {
        for (std::size_t i = 0; i < filter.WordCount(); ++i) onWord(filter.Word(i));
      },
      onProgress);
}

}  // namespace contaparole
