/*
 * Turns a run-time error code, or an errno together with the path it came from, into an
 * EInOutError. Codes listed in InOutErrorMessage get their fixed text and the rest a numbered one.
 */
#include "in_out_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace contaparole {

EInOutError::EInOutError(int code) : EInOutError(code, InOutErrorMessage(code)) {}

EInOutError::EInOutError(int code, const std::string& message)
    : std::runtime_error(message), ErrorCode(code) {}

namespace {

std::string unknownMessage(int code) {
  // The fixed part takes 25 characters and an int at most 11, so 48 bytes hold the text and its
  // end.
  char text[48];
  std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", code);
  return text;
}

// Looks only at what precedes the last slash: "a/b.txt" checks "a", "/x" checks "/". A stat that
// fails for whatever reason counts as no folder.
bool folderExists(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;  // the current folder
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string InOutErrorMessage(int code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "Access denied";
    case 6: return "Invalid file handle";
    case 15: return "Invalid drive specified";
    case 101: return "Disk Full";
    default: return unknownMessage(code);
  }
}

EInOutError InOutErrorForErrno(int err, const std::string& path) {
  switch (err) {
    case ENOENT: return EInOutError(folderExists(path) ? 2 : 3);
    case ENOTDIR:
    case ENAMETOOLONG: return EInOutError(3);
    case EMFILE:
    case ENFILE: return EInOutError(4);
    case EACCES:
    case EPERM:
    case EISDIR: return EInOutError(5);
    case EBADF: return EInOutError(6);
    case ENOSPC:
    case EDQUOT: return EInOutError(101);
    // Write-protected, the first of the hardware errors (19 + 131).
    case EROFS: return EInOutError(150);
    default: return EInOutError(err, unknownMessage(err));
  }
}

}  // namespace contaparole
