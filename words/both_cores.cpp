/*
 * Shares two pieces of work between the calling thread and one helper thread. Both sides pass a
 * single atomic state round, from idle to work to done and back to idle, and stop ends the
 * helper's loop. The work pointer and the caught exception are plain fields: each is written
 * before a release store and read after the acquire load that sees it, so they need no lock.
 */
#include "both_cores.h"

#include <pthread.h>
#include <sched.h>

#include <cassert>
#include <chrono>
#include <exception>
#include <utility>

namespace contaparole {

namespace {

// Enough for the work given to such threads: reading, filtering, sorting,
// no deep recursion.
constexpr std::size_t kStackBytes = 512 << 10;

}  // namespace

bool SecondCoreAvailable() {
  static const bool available = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    // A failed call counts as one CPU, so the work stays on the calling thread.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    return CPU_COUNT(&set) >= 2;
  }();
  return available;
}

bool StartSmallThread(pthread_t& thread, void* (*run)(void*), void* argument) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  ::pthread_attr_setstacksize(&attributes, kStackBytes);
  const bool started = ::pthread_create(&thread, &attributes, run, argument) == 0;
  ::pthread_attr_destroy(&attributes);
  return started;
}

void RunOnBothCores(const std::function<void()>& here, const std::function<void()>& there) {
  TSecondHand second;
  // The CPU test comes first, so that with one CPU no thread is started.
  if (!SecondCoreAvailable() || !second.Ready()) {
    here();
    there();
    return;
  }
  second.Run(here, there);
}

void RunOnBothCoresIf(bool worthIt, const std::function<void()>& here, const std::function<void()>& there) {
  if (worthIt) return RunOnBothCores(here, there);
  here();
  there();
}

bool TSecondHand::Ready() {
  // A failed start is remembered too and not tried again.
  if (!tried_) started_ = StartSmallThread(thread_, &TSecondHand::loop, this);
  tried_ = true;
  return started_;
}

TSecondHand::~TSecondHand() {
  if (!started_) return;
  // Between two Runs the thread waits on kIdle or still on kDone; kStop ends either wait.
  state_.store(kStop, std::memory_order_release);
  state_.notify_one();
  ::pthread_join(thread_, nullptr);
}

std::uint32_t TSecondHand::waitWhile(std::uint32_t from) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
  for (int turn = 0;; ++turn) {
    const std::uint32_t now = state_.load(std::memory_order_acquire);
    if (now != from) return now;
    // The clock is read on every 64th turn only (63, 127 and so on), which keeps the spin cheap.
    if (turn % 64 == 63 && std::chrono::steady_clock::now() > until) break;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();  // kinder to the other core than a bare spin
#endif
  }
  for (;;) {
    state_.wait(from, std::memory_order_acquire);
    const std::uint32_t now = state_.load(std::memory_order_acquire);
    if (now != from) return now;
  }
}

void* TSecondHand::loop(void* state) {
  auto* const self = static_cast<TSecondHand*>(state);
  for (;;) {
    // When the next Run comes quickly, the wait on kDone below may already have returned kWork;
    // this one then returns at once and the work is not lost.
    if (self->waitWhile(kIdle) == kStop) return nullptr;
    try {
      (*self->work_)();
    } catch (...) {
      self->failed_ = std::current_exception();
    }
    self->state_.store(kDone, std::memory_order_release);
    self->state_.notify_one();
    // Waits for the caller to take the result, or to stop the thread.
    if (self->waitWhile(kDone) == kStop) return nullptr;
  }
}

void TSecondHand::Run(const std::function<void()>& here, const std::function<void()>& there) {
  assert(started_);
  work_ = &there;
  state_.store(kWork, std::memory_order_release);
  state_.notify_one();
  std::exception_ptr hereFailed;
  try {
    here();
  } catch (...) {
    hereFailed = std::current_exception();
  }
  // Needed even when `here` threw: the thread still uses `there` through a borrowed pointer.
  waitWhile(kWork);
  // Emptied here, so that the next Run does not throw this exception again.
  std::exception_ptr thereFailed = std::exchange(failed_, nullptr);
  state_.store(kIdle, std::memory_order_release);
  state_.notify_one();
  if (hereFailed) std::rethrow_exception(hereFailed);
  if (thereFailed) std::rethrow_exception(thereFailed);
}

}  // namespace contaparole
