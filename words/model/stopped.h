#pragma once

#include <cstddef>
#include <exception>
#include <stop_token>

namespace contaparole {

// Raised by work that was asked to stop (its std::stop_token) before its end:
// whatever it was making is dropped.
class TStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "stopped"; }
};

// Throws TStopped when the stop is asked, looked at once every 4 Ki calls:
// for a pass over many texts, each too quick to look every time.  Not more
// seldom: while every worker writes fresh memory at once, a text may take
// a microsecond or more.
class TStopLook {
 public:
  explicit TStopLook(const std::stop_token& stop) : stop_(stop) {}
  void operator()() {
    if ((++calls_ & 0xFFF) == 0 && stop_.stop_requested()) throw TStopped();
  }

 private:
  const std::stop_token& stop_;
  std::size_t calls_ = 0;
};

}  // namespace contaparole
