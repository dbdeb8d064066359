#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>

namespace contaparole {

// How long a read of a slow stream waits before it looks whether the load
// was asked to stop.
inline constexpr int kWaitMs = 50;

// A word file, opened without waiting (O_NONBLOCK: a FIFO without a writer
// reads as an empty file) and closed by the destructor.  A regular file of
// known size is read at offsets, by any number of threads at once; anything
// else (a pipe, a FIFO, a device, a file under /proc that says it is empty)
// as a stream, by one.  A broken pipe is the end of the data.
class TWordSource {
 public:
  // Throws EInOutError; the name of a folder is "Access denied".
  explicit TWordSource(const std::string& path);
  ~TWordSource();
  TWordSource(const TWordSource&) = delete;
  TWordSource& operator=(const TWordSource&) = delete;

  // The size of a regular file with a known size, else -1.
  std::int64_t KnownSize() const { return knownSize_; }

  // Reads up to `size` bytes at `offset`: how many came, 0 at the end of
  // the file.  Fewer come only at the end or before a byte that cannot be
  // read, where the next read then throws EInOutError.
  std::size_t ReadAt(char* data, std::size_t size, std::uint64_t offset) const;
  // Reads the next bytes of the stream, up to `size`: how many came, 0 at
  // its end.  While a slow writer sends nothing it waits, kWaitMs at a time,
  // and throws TStopped once `stop` is asked.  Throws EInOutError.
  std::size_t ReadNext(char* data, std::size_t size, std::stop_token stop) const;

 private:
  int fd_;
  const std::string path_;
  std::int64_t knownSize_ = -1;
};

}  // namespace contaparole
