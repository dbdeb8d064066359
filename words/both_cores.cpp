#include "both_cores.h"

#include <sched.h>

#include <exception>
#include <system_error>
#include <thread>

namespace contaparole {

bool SecondCoreAvailable() {
  static const bool available = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    return CPU_COUNT(&set) >= 2;
  }();
  return available;
}

void RunOnBothCores(const std::function<void()>& here, const std::function<void()>& there) {
  if (!SecondCoreAvailable()) {
    here();
    there();
    return;
  }
  std::exception_ptr thereFailed;
  std::thread second;
  try {
    second = std::thread([&] {
      try {
        there();
      } catch (...) {
        thereFailed = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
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
  second.join();
  if (hereFailed) std::rethrow_exception(hereFailed);
  if (thereFailed) std::rethrow_exception(thereFailed);
}

}  // namespace contaparole
