#pragma once

#include <functional>

namespace contaparole {

// Whether this process may run on two CPUs or more (its affinity, so that
// `taskset -c 0` counts as one), read once.
bool SecondCoreAvailable();

// Runs `there` on a second thread and `here` on the calling one, and returns
// when both are done; the thread never outlives the call.  When one of them
// throws, the exception comes out here after both ended (the calling
// thread's first).  With one CPU, or when no thread can be started, both run
// here, `here` first.
void RunOnBothCores(const std::function<void()>& here, const std::function<void()>& there);

}  // namespace contaparole
