#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>

#include "in_out_error.h"

namespace contaparole {

namespace {

// Room for ".", the name and ".xxxxxx" within a file name's 255 bytes.
constexpr std::size_t kNameBytesKept = 200;

std::string Folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens a new file of a name not taken yet, `prefix` and six random letters,
// with the permissions a new file gets (0666 less the umask).
int CreateNew(const std::string& prefix, std::string& name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand random(seed());
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix;
    for (int i = 0; i < 6; ++i) name += kLetters[letter(random)];
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno: EEXIST
}

}  // namespace

TWholeFile::TWholeFile(const std::string& path) : path_(path), target_(path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    // Replacing a folder, a device or a FIFO is no save of a file.
    if (!S_ISREG(info.st_mode)) throw EInOutError(5);
    if (::access(path.c_str(), W_OK) != 0) fail(errno);
    keepMode_ = info.st_mode & 07777;
    // A link is kept: the file it names is replaced.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (real) target_ = real.get();
  } else if (errno != ENOENT) {
    fail(errno);
  }
  fd_ = CreateNew(Folder(target_) + "/." + BaseName(target_).substr(0, kNameBytesKept) + ".", newFile_);
  if (fd_ < 0) fail(errno);
}

TWholeFile::~TWholeFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(newFile_.c_str());
}

void TWholeFile::fail(int error) const { throw InOutErrorForErrno(error, path_); }

void TWholeFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TWholeFile::Commit() {
  // On disk before it takes the old file's place: after a crash there is
  // the old file or the whole new one, never an empty one.
  if (::fsync(fd_) != 0) fail(errno);
  if (keepMode_) ::fchmod(fd_, *keepMode_);  // a file system may keep no modes: no failure
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  if (::rename(newFile_.c_str(), target_.c_str()) != 0) fail(errno);
  committed_ = true;
  // The rename itself on disk too, as far as the folder lets us.
  const int folder = ::open(Folder(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace contaparole
