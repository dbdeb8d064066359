#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "word_file.h"

namespace contaparole {

// Small enough that a block's words are still in the cache when they are
// looked up.
inline constexpr std::size_t kBlockSize = 256 << 10;
// How long a read waits for a slow writer before the progress hook is told.
inline constexpr int kWaitMs = 50;

// A word file opened without waiting (O_NONBLOCK), read block by block.
struct TWordSource {
  int fd;
  const std::string& path;

  // Reads up to `size` bytes: how many came, 0 at the end of the data (a
  // broken pipe is one too), -1 when a pipe or FIFO has nothing yet.
  // Throws EInOutError when the read fails.
  ssize_t Read(char* data, std::size_t size) const;
  // Waits up to kWaitMs for a slow writer.
  void Wait() const;
  // Read, but while a pipe or FIFO has nothing yet it waits, and calls
  // `whileWaiting` after each kWaitMs, so that the hook sees the load alive.
  // How many bytes came (0: the end of the data), counted into `progress`.
  std::size_t ReadWaiting(char* data, std::size_t size, TLoadProgress& progress,
                          const std::function<void()>& whileWaiting) const;
};

// Counts a block of `got` bytes into the progress; a file that grows past
// its size no longer has a known end.
inline void CountBlock(TLoadProgress& progress, std::size_t got) {
  progress.bytesRead += got;
  if (progress.fileSize >= 0 && progress.bytesRead > static_cast<std::uint64_t>(progress.fileSize))
    progress.fileSize = -1;
}

}  // namespace contaparole
