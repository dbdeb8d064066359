// write() and fsync() are wrapped at link time (-Wl,--wrap=write,--wrap=fsync)
// so that a test can make a save fail part-way, as a full disk does.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "in_out_error.h"
#include "list_text.h"
#include "temp_file.h"

namespace {

// After `writesBeforeFailure` writes to a file the next one fails with
// `writeErrno` (the test's own output goes on); fsync fails with
// `fsyncErrno` when that is set.
int writesBeforeFailure = -1;
int writeErrno = ENOSPC;
int fsyncErrno = 0;

}  // namespace

extern "C" ssize_t __real_write(int fd, const void* buffer, size_t size);
extern "C" ssize_t __wrap_write(int fd, const void* buffer, size_t size) {
  if (fd <= STDERR_FILENO) return __real_write(fd, buffer, size);
  if (writesBeforeFailure == 0) {
    errno = writeErrno;
    return -1;
  }
  if (writesBeforeFailure > 0) --writesBeforeFailure;
  return __real_write(fd, buffer, size);
}

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
  if (fsyncErrno == 0) return __real_fsync(fd);
  errno = fsyncErrno;
  return -1;
}

namespace contaparole {
namespace {

using testing::TTempDir;

TEST(SaveFailureTest, LeavesTheOldFileWholeAndNothingBeside) {
  struct Case {
    const char* name;
    int goodWrites;
    int writeError;
    int fsyncError;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"the disk full after a piece", 1, ENOSPC, 0, 101, "Disk Full"},
      {"the quota used up at once", 0, EDQUOT, 0, 101, "Disk Full"},
      {"the data not on disk", -1, 0, EIO, 5, "Unknown Run-Time error : 005"},
  };
  TWordList list;
  for (int i = 0; i < 300000; ++i) list.Add("parola" + std::to_string(i));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    const std::string target = dir.Write("elenco.txt", "vecchio\n");
    writesBeforeFailure = c.goodWrites;
    writeErrno = c.writeError;
    fsyncErrno = c.fsyncError;
    try {
      SaveListText(list, target, [](std::int64_t) { return true; });
      ADD_FAILURE() << "saved";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.ErrorCode, c.code);
      EXPECT_STREQ(error.what(), c.message);
    }
    writesBeforeFailure = -1;
    fsyncErrno = 0;
    std::ifstream file(target, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    EXPECT_EQ(contents.str(), "vecchio\n");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
  }
}

}  // namespace
}  // namespace contaparole
