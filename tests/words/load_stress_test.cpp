// Loads small and medium files thousands of times over, each time with
// another number of workers, other chunk sizes and another set of CPUs to run
// on, and checks every result against one worker's.  A load that hangs (a
// lost wake-up, say) shows up only now and then, so there are many runs; a
// watchdog ends the program with a message if they take far too long.
//
// CONTAPAROLE_STRESS_LOADS sets how many loads (default 3000),
// CONTAPAROLE_STRESS_SEED the seed (default: a new one, printed first).
#include <sched.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fake_form.h"
#include "temp_file.h"

namespace contaparole {
namespace {

using namespace testing;  // TFakeForm, ItemsOf, TTempDir, Words

unsigned long long envNumber(const char* name, unsigned long long otherwise) {
  const char* value = std::getenv(name);
  return value ? std::strtoull(value, nullptr, 10) : otherwise;
}

// Ends the program if it is not disarmed within its time.
class TWatchdog {
 public:
  explicit TWatchdog(std::chrono::seconds limit, std::string what)
      : thread_([this, limit, what = std::move(what)] {
          std::unique_lock lock(mutex_);
          if (!disarmed_.wait_for(lock, limit, [&] { return done_; })) {
            std::fprintf(stderr, "load_stress_test: %s took over %lld s: a load hangs\n", what.c_str(),
                         static_cast<long long>(limit.count()));
            std::abort();
          }
        }) {}
  ~TWatchdog() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    disarmed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable disarmed_;
  bool done_ = false;
  std::thread thread_;
};

// Lines of letters, accents, stray bytes, CR, CR LF, empty lines, a long
// line now and then, and byte 26 in some files.
std::string randomFile(std::mt19937_64& rng, std::size_t size, bool byte26) {
  const char* const pieces[] = {"casa", "mare", "è", "perché", "\n", "\n", "\r\n", "\r", "\xC3", "Ciao!", "\n\n", "x"};
  std::string bytes;
  while (bytes.size() < size) {
    if (rng() % 5000 == 0) bytes += std::string(rng() % 100000, 'a');
    bytes += pieces[rng() % std::size(pieces)];
  }
  if (byte26 && !bytes.empty()) bytes.insert(rng() % bytes.size(), 1, '\x1A');
  return bytes;
}

TEST(LoadStressTest, EveryWorkerCountChunkSizeAndSetOfCpusLoadsWhatOneWorkerLoads) {
  const std::uint64_t seed = envNumber("CONTAPAROLE_STRESS_SEED", std::random_device{}());
  const std::uint64_t loads = envNumber("CONTAPAROLE_STRESS_LOADS", 3000);
  std::printf("load_stress_test: seed %llu, %llu loads\n", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(loads));
  std::mt19937_64 rng(seed);
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) cpus.push_back(cpu);

  TTempDir dir;
  struct TFile {
    std::string path;
    Words expected;
  };
  std::vector<TFile> files;
  for (const std::size_t size : {0, 1, 100, 5000, 70000, 300000, 1500000}) {
    for (const bool byte26 : {false, true}) {
      TFile file{dir.Write("f" + std::to_string(files.size()), randomFile(rng, size, byte26)), {}};
      TFakeForm one(1);
      one.Open(file.path);
      file.expected = ItemsOf(one.lists.List_Parole_Ripetute);
      files.push_back(std::move(file));
    }
  }
  const TWatchdog watchdog(std::chrono::seconds(envNumber("CONTAPAROLE_STRESS_SECONDS", 600)),
                           std::to_string(loads) + " loads");
  for (std::uint64_t load = 0; load < loads; ++load) {
    // Some of the CPUs, at least one, for this thread and what it starts.
    cpu_set_t some;
    CPU_ZERO(&some);
    for (const int cpu : cpus)
      if (rng() % 2 == 0) CPU_SET(cpu, &some);
    CPU_SET(cpus[rng() % cpus.size()], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    const TFile& file = files[rng() % files.size()];
    const std::size_t workers = rng() % 4 == 0 ? TWorkers::ForThisProcess() : 1 + rng() % (2 * cpus.size());
    const std::size_t chunk = rng() % 3 == 0 ? 0 : 1 + rng() % (rng() % 2 ? 64 : 200000);
    TFakeForm form(workers);
    form.commands.SetLoadSettings({chunk, 1 + rng() % 70000, 1 + rng() % 40000});
    form.Open(file.path);
    ASSERT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), file.expected)
        << "load " << load << " of seed " << seed << ": " << file.path << ", " << workers << " workers, chunks of "
        << chunk;
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

}  // namespace
}  // namespace contaparole
