// read() is wrapped at link time (-Wl,--wrap=read) so that a test can make
// the reads of a word file fail part-way.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "fake_form.h"
#include "in_out_error.h"
#include "temp_file.h"

namespace {

// Each read hands out at most this many bytes; after `readsBeforeFailure`
// reads, the next one fails with `failureErrno`.
std::size_t bytesPerRead = 1 << 20;
int readsBeforeFailure = -1;
int failureErrno = EIO;

}  // namespace

extern "C" ssize_t __real_read(int fd, void* buffer, size_t size);
extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size) {
  if (readsBeforeFailure == 0) {
    readsBeforeFailure = -1;
    errno = failureErrno;
    return -1;
  }
  if (readsBeforeFailure > 0) --readsBeforeFailure;
  return __real_read(fd, buffer, std::min(size, bytesPerRead));
}

namespace contaparole {
namespace {

using namespace testing;  // TFakeForm, ItemsOf, TTempDir, Words

int openDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++count;
    ::closedir(dir);
  }
  return count;
}

TEST(ReadFailureTest, KeepsTheLinesReadClosesTheFileAndLeavesTheCounter) {
  TTempDir dir;
  const std::string file = dir.Write("parole.txt", "casa\nmare\nsole\n");
  TFakeForm form;
  const int descriptors = openDescriptors();
  bytesPerRead = 12;  // "casa\nmare\nso"
  readsBeforeFailure = 1;
  failureErrno = EIO;
  try {
    form.Open(file);
    ADD_FAILURE() << "the failed read was not reported";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, EIO);
    EXPECT_STREQ(e.what(), "Unknown Run-Time error : 005");
  }
  bytesPerRead = 1 << 20;
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), (Words{"casa", "mare"}));
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), (Words{"casa", "mare"}));
  EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali: 0");
  EXPECT_EQ(openDescriptors(), descriptors);
}

TEST(ReadFailureTest, BrokenPipeIsTheEndOfTheData) {
  TTempDir dir;
  const std::string file = dir.Write("parole.txt", "casa\nmare\nsole\n");
  TFakeForm form;
  bytesPerRead = 12;
  readsBeforeFailure = 1;
  failureErrno = EPIPE;
  form.Open(file);
  bytesPerRead = 1 << 20;
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), (Words{"casa", "mare", "so"}));
  EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali:3");
}

}  // namespace
}  // namespace contaparole
