#pragma once

#include <exception>

namespace contaparole {

// Raised by work that was asked to stop (its std::stop_token) before its end:
// whatever it was making is dropped.
class TStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "stopped"; }
};

}  // namespace contaparole
