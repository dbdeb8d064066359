#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

namespace contaparole {

// Whether this process may run on two CPUs or more (its affinity, so that
// `taskset -c 0` counts as one), read once.
bool SecondCoreAvailable();

// Starts run(argument) on a POSIX thread with a small stack (512 KiB); false
// when it cannot be started.  Not a std::thread: that frees its start state
// on the new thread, and the first free there gives the thread a malloc arena
// of its own (64 MB of address space); the usual 8 MB stack is not needed
// either.  Both would count against a limit on the address space, so the
// work given to such a thread should allocate nothing.
bool StartSmallThread(pthread_t& thread, void* (*run)(void*), void* argument);

// Runs `there` on a second thread and `here` on the calling one, and returns
// when both are done; the thread never outlives the call.  When one of them
// throws, the exception comes out here after both ended (the calling
// thread's first).  With one CPU, or when no thread can be started, both run
// here, `here` first.
void RunOnBothCores(const std::function<void()>& here, const std::function<void()>& there);
// RunOnBothCores where `worthIt`, else both here, `here` first: for work
// split in halves whether or not a second thread pays.
void RunOnBothCoresIf(bool worthIt, const std::function<void()>& here, const std::function<void()>& there);
// Below this many items of light work (a sort's texts, a count's words), a
// second thread costs more than it saves.
inline constexpr std::size_t kItemsForBothCores = std::size_t{1} << 15;

// A second thread kept for a while, that runs one piece of work at a time
// while the calling thread runs another: for work split many times over,
// where starting a thread each time would cost too much.  Each side waits
// for the other by spinning a little (up to kSpinMicroseconds) before it
// sleeps, since on a virtual machine waking a sleeping thread costs about as
// much as a small piece of work.  The thread is joined by the destructor.  It
// allocates nothing of its own (see StartSmallThread).
class TSecondHand {
 public:
  static constexpr int kSpinMicroseconds = 200;

  TSecondHand() = default;
  ~TSecondHand();
  TSecondHand(const TSecondHand&) = delete;
  TSecondHand& operator=(const TSecondHand&) = delete;

  // Starts the thread the first time; whether it runs.
  bool Ready();
  // Runs `there` on the thread and `here` on the calling one, and returns
  // when both are done; what either threw comes out here (the calling
  // thread's first).
  // Expects: Ready().
  void Run(const std::function<void()>& here, const std::function<void()>& there);

 private:
  enum : std::uint32_t { kIdle, kWork, kDone, kStop };
  static void* loop(void* self);
  // Waits while state_ is `from`; returns the state it became.
  std::uint32_t waitWhile(std::uint32_t from);

  std::atomic<std::uint32_t> state_{kIdle};
  const std::function<void()>* work_ = nullptr;  // set before kWork
  std::exception_ptr failed_;                    // set before kDone
  pthread_t thread_{};
  bool tried_ = false;
  bool started_ = false;
};

}  // namespace contaparole
