// pread() and read() are wrapped at link time (-Wl,--wrap=pread,--wrap=read)
// so that a test can make the reads of a word file fail part-way.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "fake_form.h"
#include "in_out_error.h"
#include "line_filter.h"
#include "plain_list.h"
#include "temp_file.h"

namespace {

// Regular files: the bytes from `unreadableFrom` on cannot be read.  A read
// that reaches them hands out the bytes before them; one that starts there
// fails with `failureErrno`, as a disk's bad sector does.
std::atomic<std::uint64_t> unreadableFrom{UINT64_MAX};
// Streams: after `readsBeforeFailure` reads, the next one fails; each hands
// out at most `bytesPerRead` bytes.
std::atomic<int> readsBeforeFailure{-1};
std::atomic<std::size_t> bytesPerRead{1 << 20};
std::atomic<int> failureErrno{EIO};

}  // namespace

extern "C" ssize_t __real_pread(int fd, void* buffer, size_t size, off_t offset);
extern "C" ssize_t __wrap_pread(int fd, void* buffer, size_t size, off_t offset) {
  const std::uint64_t from = unreadableFrom.load();
  const auto at = static_cast<std::uint64_t>(offset);
  if (at >= from) {
    errno = failureErrno.load();
    return -1;
  }
  return __real_pread(fd, buffer, std::min<std::uint64_t>(size, from - at), offset);
}

extern "C" ssize_t __real_read(int fd, void* buffer, size_t size);
extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size) {
  int left = readsBeforeFailure.load();
  while (left > 0 && !readsBeforeFailure.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) {
    readsBeforeFailure = -1;
    errno = failureErrno.load();
    return -1;
  }
  return __real_read(fd, buffer, std::min(size, bytesPerRead.load()));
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

// The lines a filter completes on the bytes before a failure: the line the
// failure cuts is no word.
Words completedBefore(const std::string& bytes) {
  Words words;
  TLineFilter filter;
  filter.Feed(bytes.data(), bytes.size(), [&](std::string_view w) { words.emplace_back(w); });
  return contaparole::testing::SortedAsListed(std::move(words));
}

std::string numberedLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "parola" + std::to_string(i) + (i % 5 == 0 ? "\r\n" : "\n");
  return lines;
}

// The reads fail on whichever worker meets the bad bytes, and every way
// keeps the same words.
class ReadFailureTest : public ::testing::TestWithParam<TLoadWay> {};

INSTANTIATE_TEST_SUITE_P(, ReadFailureTest, ::testing::ValuesIn(LoadWays()), LoadWayName);

TEST_P(ReadFailureTest, KeepsTheLinesBeforeTheBadBytesClosesTheFileAndLeavesTheCounter) {
  const std::string many = numberedLines(60'000);
  const std::size_t aLineStart = many.find("parola3000\r\n");
  struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t from;
  };
  const Case cases[] = {
      {"in the first line", "casa\nmare\nsole\n", 2},
      {"right after a line end", "casa\nmare\nsole\n", 5},
      {"between CR and LF", "casa\r\nmare\r\n", 5},
      {"the first byte", many, 0},
      {"far in", many, many.size() * 2 / 3},
      {"at a line start", many, aLineStart},
      {"the last byte", many, many.size() - 1},
  };
  TTempDir dir;
  for (const Case& c : cases) {
    const std::string file = dir.Write("parole.txt", c.bytes);
    TFakeForm form(GetParam());
    form.Open(dir.Write("prima.txt", "zeta\n"));
    const int descriptors = openDescriptors();
    unreadableFrom = c.from;
    try {
      form.Open(file);
      ADD_FAILURE() << c.name << ": the failed read was not reported";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, EIO) << c.name;
      EXPECT_STREQ(e.what(), "Unknown Run-Time error : 005") << c.name;
    }
    unreadableFrom = UINT64_MAX;
    Words expected = completedBefore(c.bytes.substr(0, c.from));
    expected.push_back("zeta");
    expected = contaparole::testing::SortedAsListed(std::move(expected));
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), expected) << c.name;
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), expected) << c.name;
    EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali:1") << c.name;
    EXPECT_EQ(openDescriptors(), descriptors) << c.name;
  }
}

TEST_P(ReadFailureTest, BadBytesPastByte26CannotFailTheLoad) {
  // Byte 26 ends the data: what lies past it is not the file's words.
  const std::string bytes = numberedLines(20'000) + "casa\n\x1A" + numberedLines(20'000);
  TTempDir dir;
  const std::string file = dir.Write("parole.txt", bytes);
  for (const std::uint64_t from : {bytes.find('\x1A') + 1, bytes.size() - 10}) {
    TFakeForm form(GetParam());
    unreadableFrom = from;
    form.Open(file);
    unreadableFrom = UINT64_MAX;
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), completedBefore(bytes.substr(0, bytes.find('\x1A')))) << from;
    EXPECT_TRUE(form.window.messages.empty());
  }
}

// A stream's writer, feeding a FIFO from a thread of its own.
class TFifoWriter {
 public:
  TFifoWriter(const std::string& path, std::string bytes)
      : thread_([path, bytes = std::move(bytes)] {
          const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
          if (fd < 0) return;
          for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
          }
          ::close(fd);
        }) {}
  ~TFifoWriter() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST(StreamReadFailureTest, KeepsTheLinesOfTheReadsBeforeAndABrokenPipeIsTheEnd) {
  TTempDir dir;
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes = "casa\nmare\nsole\n";
  for (const int err : {EIO, EPIPE}) {
    TFakeForm form;
    // Open the FIFO for the writer first, so that the reader finds it open.
    const int keep = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(keep, 0);
    const TFifoWriter writer(fifo, bytes);
    // The writer's bytes come in reads of 12: "casa\nmare\nso".
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bytesPerRead = 12;
    readsBeforeFailure = 1;
    failureErrno = err;
    bool failed = false;
    try {
      form.Open(fifo);
    } catch (const EInOutError& e) {
      failed = true;
      EXPECT_EQ(e.ErrorCode, EIO);
    }
    bytesPerRead = 1 << 20;
    readsBeforeFailure = -1;
    failureErrno = EIO;
    ::close(keep);
    // A broken pipe ends the data there: its last line still counts.
    EXPECT_EQ(failed, err == EIO);
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), err == EIO ? (Words{"casa", "mare"}) : (Words{"casa", "mare", "so"}));
  }
}

}  // namespace
}  // namespace contaparole
