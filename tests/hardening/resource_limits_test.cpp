// Loading under exhausted descriptors and memory, and a huge line.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"
#include "collation.h"
#include "fake_form.h"
#include "in_out_error.h"
#include "sanitizers.h"
#include "temp_file.h"


namespace contaparole {
namespace {

using namespace testing;  // TFakeForm, ItemsOf, TTempDir, Words

bool ListOrder(const std::string& a, const std::string& b) { return CompareTexts(a, b) < 0; }

// A value of /proc/self/status, in kB ("VmSize", "VmPeak").
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

void SetAddressSpaceLimit(rlim_t bytes) {
  rlimit limit{};
  ::getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = bytes;
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
}

TEST(ResourceLimitsTest, NoDescriptorLeftIsCode4AndTheNextLoadWorks) {
  TTempDir dir;
  const std::string file = dir.Write("parole.txt", "casa\nmare\n");
  ExpectPassesInChild([&] {
    // UBSan needs a descriptor the first time it checks the type of an
    // object: let it see the form, the error, a failed load's end on its own
    // thread (over by the next load) and a load into full lists while there
    // are some.
    TFakeForm form;
    form.Open(file);
    EXPECT_THROW(form.Open(file + ".missing"), EInOutError);
    form.Open(file);

    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) taken.push_back(fd);
    ASSERT_EQ(errno, EMFILE);

    try {
      form.Open(file);
      ADD_FAILURE() << "opened a file with no descriptor left";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, 4);
      EXPECT_STREQ(e.what(), "Too many open files");
    }
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), (Words{"casa", "casa", "mare", "mare"}));
    EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali:4");

    ::close(taken.back());
    taken.pop_back();
    form.Open(file);
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), (Words{"casa", "casa", "casa", "mare", "mare", "mare"}));
    EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali:6");
    // The descriptors back before the form goes: its workers' threads end
    // then, and UBSan checks their types for the first time.
    for (const int fd : taken) ::close(fd);
  });
}

// Distinct words, so that loading them needs memory in proportion to the
// file.  The prefix keeps two such files apart.
std::string DistinctWords(int count, const std::string& prefix) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += prefix;
    int n = i;
    do {
      text += "bcdfghlmnpqrstvzaeio"[n % 20];
      n /= 20;
    } while (n > 0);
    text += '\n';
  }
  return text;
}

// Loads `first`, then `second` under an address-space limit of `share` of
// the growth that loading `second` takes without one.  Whether or not the
// second load fails (std::bad_alloc, or std::length_error from a container),
// the words of the first stay, the lists stay in order, and once the limit
// is lifted every command works.
void LoadUnderMemoryLimit(const std::string& warm, const std::string& first, const std::string& second,
                          double share, long growthKb, bool mustFail) {
  TFakeForm form;
  form.Open(warm);
  form.Open(first);
  const std::string loadedCaption = form.window.captions[TLabel::Lab_N_Parole_Caricate];
  const Words before = ItemsOf(form.lists.List_Parole_Ripetute);
  rlimit saved{};
  ::getrlimit(RLIMIT_AS, &saved);
  SetAddressSpaceLimit(static_cast<rlim_t>(StatusKb("VmSize") + share * growthKb) * 1024);
  bool failed = false;
  try {
    form.Open(second);
  } catch (const std::bad_alloc&) {
    failed = true;
  } catch (const std::length_error&) {
    failed = true;
  }
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &saved), 0);
  if (mustFail) {
    EXPECT_TRUE(failed) << "the load fitted under the limit";
  }
  if (failed) {
    EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], loadedCaption);
  }

  for (const TWordList* list : {&form.lists.List_Parole_Singole, &form.lists.List_Parole_Ripetute}) {
    const Words items = ItemsOf(*list);
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), ListOrder));
    EXPECT_TRUE(std::includes(items.begin(), items.end(), before.begin(), before.end(), ListOrder));
  }

  form.commands.B_Elimina_doppioniClick();
  const Words left = ItemsOf(form.lists.List_Parole_Singole);
  EXPECT_EQ(std::adjacent_find(left.begin(), left.end()), left.end());
  form.commands.B_Conta_ripetizioniClick();
  EXPECT_EQ(form.lists.List_Conta_Parole_Ripetute.Count(), form.lists.List_Parole_Singole.Count());
  form.commands.MenuItem4Click();
  form.Open(warm);
  form.Open(first);
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), before);
}

TEST(ResourceLimitsTest, AllocationFailureInALoadKeepsTheWordsAndTheListsWorkAfter) {
#ifdef CONTAPAROLE_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves its shadow memory up front and reports a failed "
                  "allocation instead of throwing std::bad_alloc";
#endif
  TTempDir dir;
  const std::string few = dir.Write("poche.txt", "casa\nmare\ncasa\n");
  const std::string many = dir.Write("tante.txt", DistinctWords(1'000'000, ""));
  const std::string others = dir.Write("altre.txt", DistinctWords(2'000, "z"));
  struct Scenario {
    const char* name;
    std::string first, second;
    double mustFailBelow;  // the load must fail under a limit of less than this share
    std::vector<double> shares;
  };
  // A big file into short lists fails while reading or sorting.  A small
  // file into long lists, with no room to grow at all, fails (when the heap
  // has no free space left to serve it) while a list merges the new words.
  const Scenario scenarios[] = {
      {"a big file after a few words", few, many, 0.6, {0.05, 0.25, 0.5, 0.7, 0.85, 0.95}},
      {"a few words after a big file", many, others, 0.0, {0.0}},
  };
  // Many chunks of one word: loaded first, it starts every worker, so that
  // their stacks and heaps are there before the growth is measured.
  std::string oneWord;
  while (oneWord.size() < (4 << 20)) oneWord += "uno\n";
  const std::string warm = dir.Write("uno.txt", oneWord);
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // The growth is measured in a child like the ones below, where the
    // limits are then set to fractions of it, so the failure strikes in
    // different stages of the load.
    const std::string growthFile = dir.path() + "/growth";
    ExpectPassesInChild([&] {
      TFakeForm form;
      form.Open(warm);
      form.Open(s.first);
      const long before = StatusKb("VmSize");
      form.Open(s.second);
      std::ofstream(growthFile) << StatusKb("VmPeak") - before;
    });
    long growthKb = 0;
    std::ifstream(growthFile) >> growthKb;
    ASSERT_GT(growthKb, 512) << "the second file should need more memory than this";
    for (const double share : s.shares) {
      SCOPED_TRACE("limit at " + std::to_string(share) + " of the growth");
      // The workers' heaps take address space as they go, so the last part
      // of the growth measured may or may not be needed again.
      ExpectPassesInChild(
          [&] { LoadUnderMemoryLimit(warm, s.first, s.second, share, growthKb, share < s.mustFailBelow); });
    }
  }
}

TEST(ResourceLimitsTest, AFileOfFewWordsLoadsWithLessAddressSpaceThanItsSize) {
#ifdef CONTAPAROLE_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves its shadow memory up front";
#endif
  // 40 MB of two words: room made from the file's size would not fit under
  // the limit, the words themselves take next to nothing.
  TTempDir dir;
  std::string twoWords;
  for (int i = 0; i < 4'000'000; ++i) twoWords += "casa\nmare\n";
  const std::string file = dir.Write("due.txt", twoWords);
  ExpectPassesInChild([&] {
    SetAddressSpaceLimit(static_cast<rlim_t>(StatusKb("VmSize") * 1024 + twoWords.size()));
    TFakeForm form;
    form.Open(file);
    EXPECT_TRUE(form.window.messages.empty());
    EXPECT_EQ(form.lists.List_Parole_Ripetute.Count(), 8'000'000);
    EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali:8000000");
  });
}

TEST(ResourceLimitsTest, AHalfGigabyteLineWithoutLettersLoadsInFlatMemory) {
  constexpr off_t kSize = 500LL * 1024 * 1024;
  TTempDir dir;
  const std::string file = dir.path() + "/riga.bin";
  {
    // Sparse: NUL bytes cost no disk; a few capitals and digits at both ends.
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "HELLO 123 ", 10, 0), 10);
    ASSERT_EQ(::pwrite(fd, " WORLD 456", 10, kSize - 10), 10);
    ::close(fd);
  }
  ExpectPassesInChild([&] {
    TFakeForm form;
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    form.Open(file);
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), Words{""});
    EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali:1");
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "kB of resident memory grown";
  });
}

}  // namespace
}  // namespace contaparole
