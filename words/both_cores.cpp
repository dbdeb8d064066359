#include "both_cores.h"

#include <pthread.h>
#include <sched.h>

#include <exception>

namespace contaparole {

namespace {

// Enough for the work given to it: sorting and keying, no deep recursion.
constexpr std::size_t kStackBytes = 512 << 10;

struct TSecondThread {
  const std::function<void()>& work;
  std::exception_ptr failed;
};

void* RunSecondThread(void* state) {
  auto* const second = static_cast<TSecondThread*>(state);
  try {
    second->work();
  } catch (...) {
    second->failed = std::current_exception();
  }
  return nullptr;
}

}  // namespace

bool SecondCoreAvailable() {
  static const bool available = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    return CPU_COUNT(&set) >= 2;
  }();
  return available;
}

// A POSIX thread rather than a std::thread: std::thread frees its start state
// on the new thread, and the first free there gives the thread a malloc arena
// of its own (64 MB of address space); the usual 8 MB stack is not needed
// either.  Both would count against a limit on the address space.
void RunOnBothCores(const std::function<void()>& here, const std::function<void()>& there) {
  TSecondThread second{there, nullptr};
  pthread_t thread{};
  bool started = false;
  pthread_attr_t attributes;
  if (SecondCoreAvailable() && ::pthread_attr_init(&attributes) == 0) {
    ::pthread_attr_setstacksize(&attributes, kStackBytes);
    started = ::pthread_create(&thread, &attributes, &RunSecondThread, &second) == 0;
    ::pthread_attr_destroy(&attributes);
  }
  if (!started) {
    here();
    there();
    return;
  }
  std::exception_ptr hereFailed;
  try {
    here();
  } catch (...) {
    hereFailed = std::current_exception();
  }
  ::pthread_join(thread, nullptr);
  if (hereFailed) std::rethrow_exception(hereFailed);
  if (second.failed) std::rethrow_exception(second.failed);
}

}  // namespace contaparole
