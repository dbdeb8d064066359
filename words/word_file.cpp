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

constexpr std::size_t kBlockSize = 1 << 20;

}  // namespace

void ReadWordFile(const std::string& path,
                  const std::function<void(std::string_view)>& onWord) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw InOutErrorForErrno(errno, path);
  const FileDescriptor file(fd);

  // Linux opens a folder for reading; the name of a folder is no word file.
  struct stat info {};
  if (::fstat(file.get(), &info) == 0 && S_ISDIR(info.st_mode))
    throw InOutErrorForErrno(EISDIR, path);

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
    const TRoadPhaseScope phase(TRoadPhase::Filter);  // and the words' look-ups
    filter.Feed(block.data(), static_cast<std::size_t>(got), onWord);
  }
  filter.Finish(onWord);
}

}  // namespace contaparole
