#include "workers.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "big_array.h"

namespace contaparole {

#if defined(__GLIBC__)
namespace {
// glibc's heap settings, made as the program starts: glibc fixes how many
// heaps there may be when a second thread first allocates, and the window's
// toolkit starts threads of its own before any load.  Here, beside the
// workers, so that every program with workers links them in (a file of
// their own in a static library would be left out, nothing calling it).
// - Workers allocate seldom (a table that grows, a buffer per load): one heap
//   for every thread costs them nothing, where a heap of its own would keep
//   64 MB of address space per thread for good.
// - Blocks of a MiB or more straight from the kernel and back to it when
//   freed, whatever came before: glibc would otherwise raise that bound as
//   large blocks are freed and keep a load's gigabytes in the heap, to be
//   handed back later by a trim that holds the heap, and every thread that
//   allocates, for as long as it takes.  The same bound as TBigArray's, so
//   that the workers' large arrays never reach glibc, which maps a block
//   with the heap held.
// - The heap grown 16 MiB at a time: each growth holds up every thread's
//   page faults while it changes the address space.
[[maybe_unused]] const bool kHeapSettings = mallopt(M_ARENA_MAX, 1) != 0 &&
                                            mallopt(M_MMAP_THRESHOLD, static_cast<int>(TBigArray<char>::kLarge)) != 0 &&
                                            mallopt(M_TOP_PAD, 16 << 20) != 0;
}  // namespace
#endif

std::size_t TWorkers::ForThisProcess() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
}

TWorkers::TWorkers(std::size_t count) : count_(std::max<std::size_t>(count, 1)) {}

TWorkers::~TWorkers() {
  stopping_.store(true, std::memory_order_release);
  for (const auto& helper : helpers_) helper->go.release();
  // Each jthread joins as it goes.
}

std::size_t TWorkers::startHelpers(std::size_t wanted) {
  if (helpers_.size() >= wanted) return helpers_.size();
  // Everything that may fail comes before a thread starts: a thread started
  // and then dropped would wait for its turn for ever.
  helpers_.reserve(count_ - 1);
  while (helpers_.size() < wanted) {
    auto helper = std::make_unique<Helper>();
    const std::size_t worker = helpers_.size() + 1;
    try {
      helper->thread = std::jthread([this, worker, self = helper.get()] { helperLoop(worker, *self); });
    } catch (const std::system_error&) {
      break;  // no more threads: the ones there do the work
    }
    char name[16];
    std::snprintf(name, sizeof name, "contaparole-%zu", worker);
    ::pthread_setname_np(helper->thread.native_handle(), name);
    helpers_.push_back(std::move(helper));
  }
  return helpers_.size();
}

void TWorkers::helperLoop(std::size_t worker, Helper& self) {
  for (;;) {
    self.go.acquire();
    if (stopping_.load(std::memory_order_acquire)) return;
    runTasks(worker);
    done_->count_down();
  }
}

void TWorkers::runTasks(std::size_t worker) noexcept {
  while (!failed_.load(std::memory_order_relaxed)) {
    const std::size_t task = next_.fetch_add(1, std::memory_order_relaxed);
    if (task >= tasks_) return;
    try {
      (*body_)(worker, task);
    } catch (...) {
      const std::lock_guard lock(errorMutex_);
      if (!error_) error_ = std::current_exception();
      failed_.store(true, std::memory_order_relaxed);
    }
  }
}

void TWorkers::ForEach(std::size_t tasks, const Body& body) {
  if (tasks == 0) return;
  const std::lock_guard caller(callers_);
  const std::size_t helpers = tasks == 1 ? 0 : startHelpers(std::min(tasks, count_) - 1);
  std::latch done(static_cast<std::ptrdiff_t>(helpers));
  body_ = &body;
  tasks_ = tasks;
  done_ = &done;
  next_.store(0, std::memory_order_relaxed);
  failed_.store(false, std::memory_order_relaxed);
  error_ = nullptr;
  // The semaphores order the round's state before each helper reads it, and
  // the latch orders what the helpers did before the caller goes on.
  for (std::size_t i = 0; i < helpers; ++i) helpers_[i]->go.release();
  runTasks(0);
  done.wait();
  body_ = nullptr;
  done_ = nullptr;
  if (std::exception_ptr error = std::exchange(error_, nullptr)) std::rethrow_exception(error);
}

}  // namespace contaparole
