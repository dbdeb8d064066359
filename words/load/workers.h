#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace contaparole {

// The threads the road's parallel steps run on: as many as the CPUs this
// process may run on (its affinity, so `taskset -c 0` gives one), the thread
// that asks being one of them.
//
// ForEach(n, body) runs body(worker, task) for every task in [0, n), each
// once, on up to Count() threads; the calling thread is worker 0, the others
// 1 to Count() - 1, so per-worker state can be an array indexed by worker.
// Tasks are handed out one at a time as threads free up, so uneven tasks
// balance themselves.  It returns when every task has ended; the first
// exception a task threw comes out here, once the others have ended (tasks
// not yet started are then skipped).
//
// The threads start on the first ForEach that needs them and wait, using no
// CPU, between calls; the destructor ends them.  Calls from several threads
// take turns; a task must not call ForEach itself.
class TWorkers {
 public:
  using Body = std::function<void(std::size_t worker, std::size_t task)>;

  // Expects: count >= 1.
  explicit TWorkers(std::size_t count = ForThisProcess());
  ~TWorkers();
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;

  // The CPUs this process may run on, read afresh.
  static std::size_t ForThisProcess();

  std::size_t Count() const { return count_; }
  void ForEach(std::size_t tasks, const Body& body);

 private:
  struct Helper {
    std::binary_semaphore go{0};
    std::jthread thread;
  };
  void helperLoop(std::size_t worker, Helper& self);
  void runTasks(std::size_t worker) noexcept;
  // Starts helpers up to `wanted`; fewer when a thread cannot be had.
  std::size_t startHelpers(std::size_t wanted);

  const std::size_t count_;
  std::vector<std::unique_ptr<Helper>> helpers_;
  std::mutex callers_;  // one ForEach at a time

  // The round under way, set before the helpers are let go.
  const Body* body_ = nullptr;
  std::size_t tasks_ = 0;
  std::latch* done_ = nullptr;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex errorMutex_;
  std::exception_ptr error_;
  std::atomic<bool> stopping_{false};
};

}  // namespace contaparole
