#pragma once

#include <stdexcept>
#include <string>

namespace contaparole {

// An I/O failure while reading a word file.  ErrorCode follows the classic
// run-time error numbers (2 file not found, 3 invalid filename, 5 access
// denied, ...); what() is the fixed message that goes with the code.
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(int code);
  int ErrorCode;
};

// The fixed message for an error code, e.g. 2 -> "File not found",
// 33 -> "Unknown Run-Time error : 033".
std::string InOutErrorMessage(int code);

// Maps a Linux errno from open() or read() of `path` onto an error code.
int InOutErrorCodeForErrno(int err, const std::string& path);

}  // namespace contaparole
