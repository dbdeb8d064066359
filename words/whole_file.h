#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace contaparole {

// A file written whole or not at all.  The bytes go to a new file beside
// `path` (".name.xxxxxx" in the same folder), which takes the place of
// `path` only in Commit, once every byte is written and on disk.  Until
// then, and after any failure, `path` stays as it was, and the new file is
// removed unless it was committed.
//
// A file that is replaced keeps its permissions (not its owner or its other
// names: it is a new file); a new one gets 0666 less the umask.  A link to a
// file replaces the file it names.  Only a regular file is replaced: a
// folder, a device or a FIFO at `path` is refused, as is a file that may not
// be written.
//
// Failures throw EInOutError with the codes the loads use
// (InOutErrorForErrno): "Access denied" (5) for a folder, a device, a file
// or a folder that may not be written, "Invalid filename" (3) for a missing
// folder, "Disk Full" (101), and so on.
class TWholeFile {
 public:
  explicit TWholeFile(const std::string& path);
  ~TWholeFile();
  TWholeFile(const TWholeFile&) = delete;
  TWholeFile& operator=(const TWholeFile&) = delete;

  void Write(std::string_view bytes);
  // The file takes the place of `path`.  Expects: called once.
  void Commit();

 private:
  [[noreturn]] void fail(int error) const;

  std::string path_;     // as asked, for the error's folder check
  std::string target_;   // the file replaced: `path`, or the file a link names
  std::string newFile_;  // beside it
  int fd_ = -1;
  std::optional<mode_t> keepMode_;  // of the file replaced
  bool committed_ = false;
};

}  // namespace contaparole
