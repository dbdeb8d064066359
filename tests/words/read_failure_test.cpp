// read() is wrapped at link time (-Wl,--wrap=read) so that a test can make
// the reads of a word file fail part-way.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "both_cores.h"
#include "both_ways.h"
#include "fake_form.h"
#include "in_out_error.h"
#include "line_filter.h"
#include "pair_counter.h"
#include "temp_file.h"
#include "word_file.h"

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

// The reads fail on the calling thread, and on a reader thread ahead of it.
class ReadFailureTest : public ::testing::TestWithParam<TReadAhead> {};

INSTANTIATE_TEST_SUITE_P(, ReadFailureTest, BothWays(), BothWaysName);

std::string numberedLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "parola" + std::to_string(i) + "\n";
  return lines;
}

TEST_P(ReadFailureTest, KeepsTheLinesReadClosesTheFileAndLeavesTheCounter) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t perRead;
    int goodReads;
  };
  // Many blocks: the lines of the first five reads (of 100,000 bytes each,
  // the last line cut short) and no more.
  const std::string many = numberedLines(200'000);
  const Case cases[] = {
      {"the second read", "casa\nmare\nsole\n", 12, 1},  // "casa\nmare\nso"
      {"the sixth read", many, 100'000, 5},
      {"the first read", many, 100'000, 0},
  };
  for (const Case& c : cases) {
    TTempDir dir;
    const std::string file = dir.Write("parole.txt", c.bytes);
    const std::string before = c.bytes.substr(0, c.perRead * static_cast<std::size_t>(c.goodReads));
    TFakeForm expected;
    expected.Open(dir.Write("prima.txt", before.substr(0, before.rfind('\n') + 1)));

    TFakeForm form;
    form.commands.SetReadAhead(GetParam());
    const int descriptors = openDescriptors();
    bytesPerRead = c.perRead;
    readsBeforeFailure = c.goodReads;
    failureErrno = EIO;
    try {
      form.Open(file);
      ADD_FAILURE() << c.name << ": the failed read was not reported";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, EIO) << c.name;
      EXPECT_STREQ(e.what(), "Unknown Run-Time error : 005") << c.name;
    }
    bytesPerRead = 1 << 20;
    readsBeforeFailure = -1;
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), ItemsOf(expected.lists.List_Parole_Singole)) << c.name;
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), ItemsOf(expected.lists.List_Parole_Ripetute)) << c.name;
    EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali: 0") << c.name;
    EXPECT_EQ(openDescriptors(), descriptors) << c.name;
  }
}

TEST_P(ReadFailureTest, BrokenPipeIsTheEndOfTheData) {
  TTempDir dir;
  const std::string file = dir.Write("parole.txt", "casa\nmare\nsole\n");
  TFakeForm form;
  form.commands.SetReadAhead(GetParam());
  bytesPerRead = 12;
  readsBeforeFailure = 1;
  failureErrno = EPIPE;
  form.Open(file);
  bytesPerRead = 1 << 20;
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), (Words{"casa", "mare", "so"}));
  EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali:3");
}

TEST_P(ReadFailureTest, AReadPastByte26CannotFailTheLoad) {
  // Byte 26 ends the data: a read made ahead, past it, is not the file's.
  TTempDir dir;
  const std::string file = dir.Write("parole.txt", "casa\nmare\n\x1Asole\nluna\n");
  TFakeForm form;
  form.commands.SetReadAhead(GetParam());
  bytesPerRead = 13;  // "casa\nmare\n\x1Aso": the split leaves byte 26 to the second thread
  readsBeforeFailure = 1;
  failureErrno = EIO;
  form.Open(file);
  bytesPerRead = 1 << 20;
  readsBeforeFailure = -1;
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), (Words{"casa", "mare"}));
}


// Takes the words of each pair of blocks where onBlock would (refusing
// every `refuseEvery`-th pair, if not 0, which then goes to onBlock), and
// checks that both parts are counted, with the blocks as they were taken,
// before the pair ends, and that every pair ends before the next one is
// taken and before the load returns or fails.  Counting allocates nothing,
// as on a small thread: a digest of the words stands for them.
class TRecordingPairs : public TPairCounter {
 public:
  TRecordingPairs(std::vector<std::string>& seen, int refuseEvery) : seen_(seen), refuseEvery_(refuseEvery) {}
  ~TRecordingPairs() override { EXPECT_FALSE(taken_) << "a pair was never counted"; }

  bool Begin(const TLineFilter& first, const TLineFilter* second) override {
    EXPECT_FALSE(taken_) << "a pair taken before the last one was counted";
    if (refuseEvery_ > 0 && ++offered_ % refuseEvery_ == 0) return false;
    taken_ = true;
    pair_ = {&first, second};
    for (const TLineFilter* filter : pair_)
      if (filter)
        for (std::size_t i = 0; i < filter->WordCount(); ++i) seen_.push_back("word " + std::string(filter->Word(i)));
    digest_ = digestOf();
    counted_ = {};
    return true;
  }
  // On either thread, each part on its own.
  void Count(unsigned part) override { counted_[part] = digestOf(); }
  void End() override {
    EXPECT_TRUE(taken_);
    EXPECT_EQ(counted_[0], digest_) << "part 0 counted other words than the pair held when taken";
    EXPECT_EQ(counted_[1], digest_) << "part 1 counted other words than the pair held when taken";
    taken_ = false;
  }

 private:
  std::size_t digestOf() const {
    std::size_t digest = 0;
    for (const TLineFilter* filter : pair_)
      if (filter)
        for (std::size_t i = 0; i < filter->WordCount(); ++i)
          digest = digest * 31 + std::hash<std::string_view>()(filter->Word(i));
    return digest;
  }

  std::vector<std::string>& seen_;
  const int refuseEvery_;
  int offered_ = 0;
  std::array<const TLineFilter*, 2> pair_{};
  std::size_t digest_ = 0;
  std::array<std::size_t, 2> counted_{};
  bool taken_ = false;
};

TEST(ReadInHalvesTest, TellsTheProgressAndTheErrorWhereOneThreadWould) {
  // Reading in halves reads the next block while the second thread filters
  // (and counts the words of the read before, where they go in pairs): the
  // hook must still see each block's bytes only after the words before it,
  // and a failed read must come out after them, as on one thread.
  // Reads of a few bytes cut nearly every line somewhere.
  std::mt19937 rng(4);
  const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); };
  const char* const pieces[] = {"a", "bè", "\n", "\r", "\r\n", "\xC3", "\n\n", "x\x1Ay"};
  TTempDir dir;
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    for (int n = pick(0, 300); n > 0; --n) {
      const int k = pick(0, 7);
      if (k != 7 || pick(0, 20) == 0) bytes += pieces[k];  // byte 26 rarely
    }
    const std::string file = dir.Write("parole.txt", bytes);
    const std::size_t perRead = static_cast<std::size_t>(pick(1, 40));
    const int goodReads = pick(-1, 12);  // -1: no read fails
    // refuseEvery: -1, no pairs; 0, every pair taken; else every so many refused.
    const auto load = [&](TReadAhead way, TSecondHand* second, int refuseEvery) {
      std::vector<std::string> seen;
      std::optional<TRecordingPairs> pairs;
      if (refuseEvery >= 0) pairs.emplace(seen, refuseEvery);
      bytesPerRead = perRead;
      readsBeforeFailure = goodReads;
      failureErrno = EIO;
      try {
        ReadWordBlocks(
            file, [](std::uint64_t) {},
            [&](const TLineFilter& filter) {
              for (std::size_t i = 0; i < filter.WordCount(); ++i)
                seen.push_back("word " + std::string(filter.Word(i)));
            },
            [&](const TLoadProgress& p) {
              seen.push_back("told " + std::to_string(p.bytesRead) + " " + std::to_string(p.words));
              return true;
            },
            way, /*hashAhead=*/false, second, pairs ? &*pairs : nullptr);
      } catch (const EInOutError& e) {
        seen.push_back("error " + std::to_string(e.ErrorCode));
      }
      bytesPerRead = 1 << 20;
      readsBeforeFailure = -1;
      return seen;
    };
    TSecondHand second;
    const std::vector<std::string> oneThread = load(TReadAhead::Never, nullptr, -1);
    for (const int refuseEvery : {-1, 0, 3})
      ASSERT_EQ(load(TReadAhead::Split, &second, refuseEvery), oneThread)
          << "round " << round << ", " << perRead << " bytes a read, " << goodReads << " good reads, "
          << (refuseEvery < 0 ? "no pairs" : "pairs, every so many refused: " + std::to_string(refuseEvery));
  }
}

}  // namespace
}  // namespace contaparole
