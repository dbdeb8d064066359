#include "word_file.h"

#include <fcntl.h>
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

}  // namespace

void ReadWordBlocks(const std::string& path, const std::function<void(std::uint64_t)>& onSize,
                    const std::function<void(const TLineFilter&)>& onBlock) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw InOutErrorForErrno(errno, path);
  const FileDescriptor file(fd);

  // Linux opens a folder for reading; the name of a folder is no word file.
  struct stat info {};
  const bool known = ::fstat(file.get(), &info) == 0;
  if (known && S_ISDIR(info.st_mode)) throw InOutErrorForErrno(EISDIR, path);
  onSize(known && S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0);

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
      if (errno == EPIPE) break;  // a broken pipe is the end of the data
      throw InOutErrorForErrno(errno, path);
    }
    if (got == 0) break;
    {
      const TRoadPhaseScope phase(TRoadPhase::Filter);
      filter.FeedBlock(block.data(), static_cast<std::size_t>(got));
    }
    onBlock(filter);
  }
  filter.FinishBlock();
  onBlock(filter);
}

void ReadWordFile(const std::string& path,
                  const std::function<void(std::string_view)>& onWord) {
  ReadWordBlocks(path, [](std::uint64_t) {}, [&](const TLineFilter& filter) {
    for (std::size_t i = 0; i < filter.WordCount(); ++i) onWord(filter.Word(i));
  });
}

}  // namespace contaparole
