#pragma once

#include <exception>
#include <new>
#include <string>

namespace contaparole {

// The first line of the error box for an error that escaped a command: its
// message, with a full stop added unless it ends with one.  Running out of
// memory reads in the words of the other run-time errors, not the library's.
inline std::string ErrorBoxFirstLine(const std::exception& error) {
  std::string line = dynamic_cast<const std::bad_alloc*>(&error) ? "Out of memory" : error.what();
  if (line.empty() || line.back() != '.') line += '.';
  return line;
}

}  // namespace contaparole
