#pragma once

#include <stdexcept>
#include <string>

namespace contaparole {

// An I/O failure while reading a word file or saving a list.  ErrorCode follows the classic
// run-time error numbers (2 file not found, 3 invalid filename, 5 access
// denied, ...); what() is the fixed message that goes with it.
class EInOutError : public std::runtime_error {
 public:
  // The code with its fixed message (see InOutErrorMessage).
  explicit EInOutError(int code);
  EInOutError(int code, const std::string& message);
  int ErrorCode;
};

// The fixed message of a run-time error code, e.g. 2 -> "File not found",
// 33 -> "Unknown Run-Time error : 033".
std::string InOutErrorMessage(int code);

// The error for a Linux errno from a call on `path` (open, read, write,
// rename): ENOENT -> 2, or 3 when a folder of the path is missing; ENOTDIR
// and ENAMETOOLONG -> 3; EMFILE, ENFILE -> 4; EACCES, EPERM, EISDIR -> 5;
// EBADF -> 6; ENOSPC, EDQUOT -> 101; EROFS (write-protected) -> 150; any
// other errno keeps its number with the message "Unknown Run-Time error :
// NNN" (so EIO, also 5, is not "Access denied").
EInOutError InOutErrorForErrno(int err, const std::string& path);

}  // namespace contaparole
