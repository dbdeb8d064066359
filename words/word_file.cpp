#include "word_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "in_out_error.h"
#include "line_filter.h"
#include "road_phases.h"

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

// Small enough that a block's words are still in the cache when they are
// looked up.
constexpr std::size_t kBlockSize = 256 << 10;
// How long a read waits for a slow writer before the progress hook is told.
constexpr int kWaitMs = 50;

}  // namespace

void ReadWordBlocks(const std::string& path, const std::function<void(std::uint64_t)>& onSize,
                    const std::function<void(const TLineFilter&)>& onBlock, const TProgressHook& onProgress) {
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
  std::vector<char> block(kBlockSize);
  TLineFilter filter;
  while (!filter.Ended()) {
    ssize_t got;
    {
      const TRoadPhaseScope phase(TRoadPhase::Read);
      got = ::read(file.get(), block.data(), block.size());
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A pipe or FIFO with nothing to read yet: wait a little, then let
        // the hook see that the load is alive.
        pollfd waiting{file.get(), POLLIN, 0};
        ::poll(&waiting, 1, kWaitMs);
        tell();
        continue;
      }
      if (errno == EPIPE) break;  // a broken pipe is the end of the data
      throw InOutErrorForErrno(errno, path);
    }
    if (got == 0) break;
    progress.bytesRead += static_cast<std::uint64_t>(got);
    if (progress.fileSize >= 0 && progress.bytesRead > static_cast<std::uint64_t>(progress.fileSize))
      progress.fileSize = -1;  // it grew: its end is not known after all
    {
      const TRoadPhaseScope phase(TRoadPhase::Filter);
      filter.FeedBlock(block.data(), static_cast<std::size_t>(got));
    }
    hand(filter);
    tell();
  }
  filter.FinishBlock();
  hand(filter);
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
