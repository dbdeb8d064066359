#include "word_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "in_out_error.h"
#include "stopped.h"

namespace contaparole {

TWordSource::TWordSource(const std::string& path) : path_(path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever if none comes.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) throw InOutErrorForErrno(errno, path);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return;
  // Linux opens a folder for reading; the name of a folder is no word file.
  if (S_ISDIR(info.st_mode)) {
    ::close(fd_);
    throw InOutErrorForErrno(EISDIR, path);
  }
  // Files under /proc say 0 whatever they hold.
  if (S_ISREG(info.st_mode) && info.st_size > 0) knownSize_ = info.st_size;
}

TWordSource::~TWordSource() { ::close(fd_); }

std::size_t TWordSource::ReadAt(char* data, std::size_t size, std::uint64_t offset) const {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd_, data + got, size - got, static_cast<off_t>(offset + got));
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) break;  // the end of the file
    if (errno == EINTR) continue;
    if (got > 0) break;  // the bytes before the failure first; the next read fails
    throw InOutErrorForErrno(errno, path_);
  }
  return got;
}

std::size_t TWordSource::ReadNext(char* data, std::size_t size, std::stop_token stop) const {
  for (;;) {
    const ssize_t got = ::read(fd_, data, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    if (errno == EPIPE) return 0;  // a broken pipe is the end of the data
    if (errno != EAGAIN) throw InOutErrorForErrno(errno, path_);
    if (stop.stop_requested()) throw TStopped();
    pollfd waiting{fd_, POLLIN, 0};
    ::poll(&waiting, 1, kWaitMs);
  }
}

}  // namespace contaparole
