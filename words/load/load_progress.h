#pragma once

#include <atomic>
#include <cstdint>

namespace contaparole {

// How far a load has come.
struct TLoadProgress {
  std::uint64_t bytesRead = 0;
  std::int64_t fileSize = -1;  // -1 when not known (a FIFO, a file under /proc)
  std::uint64_t words = 0;
};

// The same, kept up to date by the workers and read by anyone.
class TLoadCounters {
 public:
  void SetFileSize(std::int64_t size) { fileSize_.store(size, std::memory_order_relaxed); }
  void AddBytes(std::uint64_t bytes) { bytesRead_.fetch_add(bytes, std::memory_order_relaxed); }
  void AddWords(std::uint64_t words) { words_.fetch_add(words, std::memory_order_relaxed); }
  // A file that grew past its size no longer has a known end.
  TLoadProgress Now() const {
    TLoadProgress now{bytesRead_.load(std::memory_order_relaxed), fileSize_.load(std::memory_order_relaxed),
                      words_.load(std::memory_order_relaxed)};
    if (now.fileSize >= 0 && now.bytesRead > static_cast<std::uint64_t>(now.fileSize)) now.fileSize = -1;
    return now;
  }

 private:
  std::atomic<std::uint64_t> bytesRead_{0};
  std::atomic<std::int64_t> fileSize_{-1};
  std::atomic<std::uint64_t> words_{0};
};

}  // namespace contaparole
