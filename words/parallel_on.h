#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>

#include "stopped.h"
#include "word_list.h"
#include "workers.h"

namespace contaparole {

// The workers as the loop a list's add may borrow: every body on them, and
// each throws TStopped once `stop` is asked.
inline TParallelFor ParallelOn(TWorkers& workers, std::stop_token stop = {}) {
  return [&workers, stop](std::size_t n, const std::function<void(std::size_t)>& body) {
    workers.ForEach(n, [&](std::size_t, std::size_t i) {
      if (stop.stop_requested()) throw TStopped();
      body(i);
    });
  };
}

}  // namespace contaparole
