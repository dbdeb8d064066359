#include "both_cores.h"

#include <pthread.h>
#include <sched.h>

#include <cassert>
#include <exception>
#include <utility>

namespace contaparole {

namespace {

// Enough for the work given to such threads: reading, filtering, sorting,
// no deep recursion.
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

bool StartSmallThread(pthread_t& thread, void* (*run)(void*), void* argument) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  ::pthread_attr_setstacksize(&attributes, kStackBytes);
  const bool started = ::pthread_create(&thread, &attributes, run, argument) == 0;
  ::pthread_attr_destroy(&attributes);
  return started;
}

void RunOnBothCores(const std::function<void()>& here, const std::function<void()>& there) {
  TSecondThread second{there, nullptr};
  pthread_t thread{};
  if (!SecondCoreAvailable() || !StartSmallThread(thread, &RunSecondThread, &second)) {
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

bool TSecondHand::Ready() {
  if (!tried_) started_ = StartSmallThread(thread_, &TSecondHand::loop, this);
  tried_ = true;
  return started_;
}

TSecondHand::~TSecondHand() {
  if (!started_) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  ::pthread_join(thread_, nullptr);
}

void* TSecondHand::loop(void* state) {
  auto* const self = static_cast<TSecondHand*>(state);
  std::unique_lock<std::mutex> lock(self->mutex_);
  for (;;) {
    self->changed_.wait(lock, [self] { return self->work_ || self->stopping_; });
    if (self->stopping_) return nullptr;
    const std::function<void()>* const work = self->work_;
    lock.unlock();
    std::exception_ptr failed;
    try {
      (*work)();
    } catch (...) {
      failed = std::current_exception();
    }
    lock.lock();
    self->failed_ = failed;
    self->work_ = nullptr;
    self->changed_.notify_all();
  }
}

void TSecondHand::Run(const std::function<void()>& here, const std::function<void()>& there) {
  assert(started_);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    work_ = &there;
  }
  changed_.notify_all();
  std::exception_ptr hereFailed;
  try {
    here();
  } catch (...) {
    hereFailed = std::current_exception();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return work_ == nullptr; });
  std::exception_ptr thereFailed = std::exchange(failed_, nullptr);
  lock.unlock();
  if (hereFailed) std::rethrow_exception(hereFailed);
  if (thereFailed) std::rethrow_exception(thereFailed);
}

}  // namespace contaparole
