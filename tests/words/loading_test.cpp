#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "both_cores.h"
#include "both_ways.h"
#include "fake_form.h"
#include "filter_lists.h"
#include "in_out_error.h"
#include "line_filter.h"
#include "temp_file.h"
#include "text_pool.h"
#include "text_repair.h"
#include "word_file.h"

namespace contaparole {
namespace {

using namespace testing;  // TFakeForm, ItemsOf, TTempDir, Words

Words filterInBlocks(const std::string& bytes, std::size_t block) {
  Words words;
  TLineFilter filter;
  const auto onWord = [&](std::string_view w) { words.emplace_back(w); };
  for (std::size_t at = 0; at < bytes.size(); at += block)
    filter.Feed(bytes.data() + at, std::min(block, bytes.size() - at), onWord);
  filter.Finish(onWord);
  return words;
}

struct LineCase {
  const char* name;
  std::string bytes;
  Words words;  // in file order, before the lists repair stray bytes
};

const LineCase kLineCases[] = {
    {"punctuation and capitals", "Ciao, Mondo!\n", {"iaoondo"}},
    {"accents survive", "perché\nCittà\n", {"perché", "ittà"}},
    {"capital È keeps a lone C3", "\xC3\x88\n", {"\xC3"}},
    {"copyright keeps A9", "\xC2\xA9", {"\xA9"}},
    {"no valid byte", "123\nHELLO\n\n", {"", "", ""}},
    {"CR LF", "casa\r\nmare\r\n", {"casa", "mare"}},
    {"lone CR", "a\rb", {"a", "b"}},
    {"LF then CR is two ends", "a\n\rb", {"a", "", "b"}},
    {"CR at the end", "a\n\r", {"a", ""}},
    {"no terminator", "casa", {"casa"}},
    {"empty file", "", {}},
    {"one LF", "\n", {""}},
    {"byte 26 mid-line ends the data", "ab\x1A" "cd\nef\n", {"ab"}},
    {"byte 26 first", "\x1A" "casa\n", {}},
    {"byte 26 after a line end", "a\n\x1A" "b", {"a"}},
    {"NUL belongs to its line", std::string("a\0b\n", 4), {"ab"}},
    {"UTF-8 BOM vanishes", "\xEF\xBB\xBF" "ciao\n", {"ciao"}},
    {"Latin-1 keeps its stray bytes", "citt\xE0 \xA0\xA8\xA9\xAC\xB2\xB9\xC3\n", {"citt\xA0\xA8\xA9\xAC\xB2\xB9\xC3"}},
    {"letters by sixteens, then the rest by bytes", "abcdefghijklmnopqrstuvwxyzabcdefGhij\r\nabcdefghijklmnop\rx\n",
     {"abcdefghijklmnopqrstuvwxyzabcdefhij", "abcdefghijklmnop", "x"}},
    {"a capital after a run of 17 letters", std::string(17, 'a') + "B" + std::string(31, 'b') + "\n",
     {std::string(17, 'a') + std::string(31, 'b')}},
    {"a run of letters up to byte 26", "abcdefghijklmnopqr\x1A" "stu\n", {"abcdefghijklmnopqr"}},
    {"UTF-16LE", std::string("\xFF\xFE" "a\0b\0\r\0\n\0c\0d\0", 14), {"ab", "", "cd"}},
};

TEST(LineFilterTest, SplitsLinesAndKeepsValidBytesWhateverTheBlockSize) {
  for (const auto& c : kLineCases) {
    for (std::size_t block = 1; block <= c.bytes.size() + 1; ++block)
      EXPECT_EQ(filterInBlocks(c.bytes, block), c.words) << c.name << ", blocks of " << block;
  }
}

TEST(LoadingTest, LoadsEveryLineIntoBothListsAndSetsTheCounter) {
  TTempDir dir;
  TFakeForm form;
  form.Open(dir.Write("parole.txt", "mare\r\nCasa\r\n\xC3\x88\r\ncasa"));
  const Words expected{"", "asa", "casa", "mare"};
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), expected);
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), expected);
  EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali:4");
  EXPECT_TRUE(form.window.messages.empty());
}

TEST(LoadingTest, ASecondFileAddsToTheListsAndKeepsSelections) {
  TTempDir dir;
  TFakeForm form;
  const std::string file = dir.Write("parole.txt", "casa\nmare\n");
  form.Open(file);
  form.lists.List_Parole_Singole.SetItemIndex(1);  // 'mare'
  form.Open(file);
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), (Words{"casa", "casa", "mare", "mare"}));
  EXPECT_EQ(form.lists.List_Parole_Singole.ItemIndex(), 2);
  EXPECT_EQ(form.lists.List_Parole_Singole.Items(2), "mare");
  EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali:4");
  EXPECT_FALSE(form.window.contaRipetizioniEnabled);
  EXPECT_EQ(form.lists.List_Conta_Parole_Ripetute.Count(), 0);
}

TEST(LoadingTest, CancelledDialogChangesNothing) {
  TFakeForm form;
  form.commands.MenuItem2Click();
  EXPECT_EQ(form.window.messages, Words{"Operazione di apertura annullata"});
  EXPECT_EQ(form.lists.List_Parole_Ripetute.Count(), 0);
  EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali: 0");
}

int openErrorCode(const std::string& path) {
  try {
    ReadWordFile(path, [](std::string_view) {});
  } catch (const EInOutError& e) {
    return e.ErrorCode;
  }
  return 0;
}

TEST(LoadingTest, OpenFailuresCarryTheirCodeAndMessage) {
  TTempDir dir;
  struct OpenCase {
    std::string path;
    int code;
    const char* message;
  };
  const OpenCase cases[] = {
      {dir.path() + "/missing.txt", 2, "File not found"},
      {dir.path() + "/no-folder/missing.txt", 3, "Invalid filename"},
      {dir.Write("plain", "x") + "/below-a-file", 3, "Invalid filename"},
      {dir.path(), 5, "Access denied"},
      {dir.path() + "/" + std::string(300, 'x'), 3, "Invalid filename"},
  };
  for (const auto& c : cases) {
    TFakeForm form;
    try {
      form.Open(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, c.code) << c.path;
      EXPECT_STREQ(e.what(), c.message) << c.path;
    }
    EXPECT_EQ(form.lists.List_Parole_Ripetute.Count(), 0);
    EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali: 0");
  }
}

TEST(LoadingTest, UnreadableFileIsAccessDenied) {
  TTempDir dir;
  const std::string file = dir.Write("secret.txt", "casa\n");
  ::chmod(file.c_str(), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(openErrorCode(file), 5);
    return;
  }
  // Root reads everything: try it as an ordinary user in a child process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    ::_exit(openErrorCode(file));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
}

TEST(LoadingTest, MessagesFollowTheCode) {
  EXPECT_EQ(InOutErrorMessage(4), "Too many open files");
  EXPECT_EQ(InOutErrorMessage(101), "Disk Full");
  EXPECT_EQ(InOutErrorMessage(33), "Unknown Run-Time error : 033");
  EXPECT_EQ(InOutErrorMessage(152), "Unknown Run-Time error : 152");
  // EIO shares the number 5 with "Access denied" but is not that.
  EXPECT_STREQ(InOutErrorForErrno(EIO, "/x").what(), "Unknown Run-Time error : 005");
  EXPECT_EQ(InOutErrorForErrno(EMFILE, "/x").ErrorCode, 4);
  EXPECT_EQ(InOutErrorForErrno(ENOSPC, "/x").ErrorCode, 101);
  EXPECT_EQ(InOutErrorForErrno(EDQUOT, "/x").ErrorCode, 101);
  // A read-only file system is the classic "write-protected".
  EXPECT_STREQ(InOutErrorForErrno(EROFS, "/x").what(), "Unknown Run-Time error : 150");
}


// Loads a file on the calling thread alone, and with a reader thread ahead.
class LoadingBothWaysTest : public ::testing::TestWithParam<TReadAhead> {};

INSTANTIATE_TEST_SUITE_P(, LoadingBothWaysTest, BothWays(), BothWaysName);

int threadsOfThisProcess() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return count;
}

// A word as handed on, with the filter's mark of bytes >= 0x80.
using MarkedWords = std::vector<std::pair<std::string, bool>>;

MarkedWords markedWords(const TLineFilter& filter, MarkedWords words = {}) {
  for (std::size_t i = 0; i < filter.WordCount(); ++i) words.emplace_back(filter.Word(i), filter.HasHighBytes(i));
  return words;
}

// Files of several 256 KiB blocks, whatever falls on the block ends: the
// words handed on are those of the whole file fed to a filter at once, and
// the hook sees the load go forwards.
TEST_P(LoadingBothWaysTest, HandsOnTheWordsOfTheWholeFileAcrossBlocks) {
  constexpr std::size_t kBlock = 256 << 10;
  const auto linesUpTo = [](std::size_t size) {
    std::string bytes;
    for (int i = 0; bytes.size() < size; ++i) bytes += "parola" + std::to_string(i % 7) + "\n";
    return bytes.substr(0, size);
  };
  std::string random;
  std::mt19937 generator(17);
  const char alphabet[] = {'a', 'b', 'e', 'X', '\n', '\n', '\r', '\xC3', '\xA8', '\xA9', '1'};
  while (random.size() < 5 * kBlock / 2) random += alphabet[generator() % sizeof alphabet];
  const std::pair<const char*, std::string> files[] = {
      {"CR LF split by a block end", linesUpTo(kBlock - 5) + "casa\r\nmare\r\n" + linesUpTo(kBlock)},
      {"CR at a block end, no LF after it", linesUpTo(kBlock - 5) + "casa\rmare\n"},
      {"byte 26 in the third block", linesUpTo(2 * kBlock + 100) + "\x1A" "dopo\n" + linesUpTo(kBlock)},
      {"byte 26 first in a block", linesUpTo(kBlock) + "\x1A" "dopo\n"},
      {"a line over three blocks, accented in the first",
       "casa\n\xC3\xA8" + std::string(3 * kBlock, 'a') + "\nmare\nfine"},
      {"random bytes", random},
  };
  TTempDir dir;
  for (const auto& [name, bytes] : files) {
    TLineFilter whole;
    whole.FeedBlock(bytes.data(), bytes.size());
    MarkedWords expected = markedWords(whole);
    whole.FinishBlock();
    expected = markedWords(whole, std::move(expected));

    MarkedWords handed;
    std::vector<TLoadProgress> told;
    std::size_t wronglyListed = 0;
    TSecondHand second;
    ReadWordBlocks(
        dir.Write("blocchi.txt", bytes), [](std::uint64_t) {},
        [&](const TLineFilter& filter) {
          // Only the filters of a second thread's ways hash, with the pool's
          // own hash, and list every word once: in the part its hash tells,
          // or among the malformed.
          EXPECT_EQ(filter.Hashed(), GetParam() != TReadAhead::Never) << name;
          if (filter.Hashed()) wronglyListed += !(ListsOf(filter) == ExpectedLists(filter));
          handed = markedWords(filter, std::move(handed));
        },
        [&](const TLoadProgress& p) {
          told.push_back(p);
          return true;
        },
        GetParam(), /*hashAhead=*/true, &second);
    EXPECT_EQ(handed, expected) << name;
    EXPECT_EQ(wronglyListed, 0u) << name;
    ASSERT_GE(told.size(), 2u) << name;
    EXPECT_EQ(told.front().bytesRead, 0u) << name;
    for (std::size_t i = 1; i < told.size(); ++i) {
      EXPECT_GE(told[i].bytesRead, told[i - 1].bytesRead) << name;
      EXPECT_GE(told[i].words, told[i - 1].words) << name;
    }
    EXPECT_LE(told.back().words, handed.size()) << name;
  }
}

TEST_P(LoadingBothWaysTest, ALoadReportsItsProgressAndTheUserMayStopIt) {
  TTempDir dir;
  std::string many;
  for (int i = 0; i < 400'000; ++i) many += "parola\n";  // 2.8 MB: three blocks
  const std::string file = dir.Write("tante.txt", many);
  const std::string few = dir.Write("poche.txt", "casa\nmare\n");

  TFakeForm form;
  form.commands.SetReadAhead(GetParam());
  form.Open(few);
  // Counted after a first load: a sanitizer may start a thread of its own
  // with the program's first thread.  A reader left behind would show below.
  const int threads = threadsOfThisProcess();
  form.window.progress.clear();
  int threadsWhileLoading = 0;
  form.window.goOn = [&](const TLoadProgress&) {
    threadsWhileLoading = std::max(threadsWhileLoading, threadsOfThisProcess());
    return true;
  };
  form.Open(file);
  // While the hook was told: a reader thread read ahead, and a second one
  // counts half of the words; reading in halves, that second one alone.
  const int helpers = GetParam() == TReadAhead::Always ? 2 : GetParam() == TReadAhead::Split ? 1 : 0;
  EXPECT_EQ(threadsWhileLoading, threads + helpers);
  const std::vector<TLoadProgress>& told = form.window.progress;
  ASSERT_GE(told.size(), 4u);  // before the first read and after every block
  EXPECT_EQ(told.front().bytesRead, 0u);
  EXPECT_EQ(told.back().bytesRead, many.size());
  EXPECT_EQ(told.back().fileSize, static_cast<std::int64_t>(many.size()));
  for (std::size_t i = 1; i < told.size(); ++i) EXPECT_GE(told[i].words, told[i - 1].words);
  EXPECT_GT(told.back().words, 300'000u);
  EXPECT_EQ(form.window.loadsEnded, 2);

  // Stopped after the first block: neither list keeps any of the file's words,
  // no label moves, and the message is the one of a cancelled dialog.
  const Words before = ItemsOf(form.lists.List_Parole_Ripetute);
  const auto captions = form.window.captions;
  form.window.goOn = [](const TLoadProgress& p) { return p.bytesRead == 0; };
  form.Open(file);
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), before);
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), before);
  EXPECT_EQ(form.window.captions, captions);
  EXPECT_EQ(form.window.messages, Words{"Operazione di apertura annullata"});
  EXPECT_EQ(form.window.loadsEnded, 3);
  EXPECT_EQ(threadsOfThisProcess(), threads);
}

// A file of many reads, with stray bytes and empty lines: loaded in halves
// (the two parts of each read counted beside the filtering of the next), into
// empty lists and then again into lists that hold its texts, it gives the
// lists and labels of a load on the calling thread alone.
TEST(LoadingTest, LoadsInHalvesWhatOneThreadLoads) {
  std::mt19937 generator(23);
  const char* const pieces[] = {"a", "b\xC3\xA8", "\n", "\r\n", "\xC3", "\xA9", "casa", "\n\n", "x"};
  std::string bytes;
  while (bytes.size() < (2 << 20)) bytes += pieces[generator() % std::size(pieces)];
  TTempDir dir;
  const std::string file = dir.Write("parole.txt", bytes);
  const auto loaded = [&](TReadAhead way) {
    TFakeForm form;
    form.commands.SetReadAhead(way);
    form.Open(file);
    form.Open(file);
    return std::pair(ItemsOf(form.lists.List_Parole_Ripetute), form.window.captions);
  };
  const auto oneThread = loaded(TReadAhead::Never);
  ASSERT_GT(oneThread.first.size(), 500'000u);
  EXPECT_EQ(loaded(TReadAhead::Split), oneThread);
}

TEST(LoadingTest, AStoppedLoadGivesBackTheTextsItBroughtIn) {
  TTempDir dir;
  std::string distinct;  // 500,000 different words: two blocks and more
  for (int i = 0; i < 500'000; ++i) {
    int n = i;
    do distinct += static_cast<char>('a' + n % 26);
    while ((n /= 26) > 0);
    distinct += '\n';
  }
  const std::string file = dir.Write("diverse.txt", distinct);
  TFakeForm form;
  form.Open(dir.Write("poche.txt", "casa\nmare\n"));
  const std::size_t textsBefore = form.lists.Pool->Size();
  const std::uint64_t generationBefore = form.lists.Pool->Generation();

  form.window.goOn = [](const TLoadProgress& p) { return p.bytesRead == 0 || p.words < 100'000; };
  form.Open(file);
  EXPECT_EQ(form.window.messages, Words{"Operazione di apertura annullata"});
  EXPECT_EQ(form.lists.Pool->Size(), textsBefore);
  // Ids past the old end may name other texts later: whoever keeps widths by id must know.
  EXPECT_NE(form.lists.Pool->Generation(), generationBefore);

  // The pool goes on from there: the old words keep their texts, new ones come in.
  form.window.goOn = [](const TLoadProgress&) { return true; };
  form.Open(dir.Write("altre.txt", "mare\nzebra\ncasa\n"));
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), (Words{"casa", "casa", "mare", "mare", "zebra"}));
  EXPECT_EQ(form.lists.List_Parole_Ripetute.InvariantViolation(), "");
}

TEST_P(LoadingBothWaysTest, SourcesWithoutEndOrWriterNeitherBlockNorRunForEver) {
  TTempDir dir;
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // No writer: opening does not wait, and it reads as an empty file.
  TFakeForm form;
  form.commands.SetReadAhead(GetParam());
  form.Open(fifo);
  EXPECT_EQ(form.lists.List_Parole_Ripetute.Count(), 0);
  EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali:0");
  const int threads = threadsOfThisProcess();

  // Endless sources, whose size is not known, until the user stops them.
  for (const char* endless : {"/dev/zero", "/proc/self/pagemap"}) {
    TFakeForm reader;
    reader.commands.SetReadAhead(GetParam());
    reader.window.goOn = [](const TLoadProgress& p) { return p.bytesRead < (8u << 20); };
    reader.Open(endless);
    EXPECT_EQ(reader.window.messages, Words{"Operazione di apertura annullata"}) << endless;
    EXPECT_EQ(reader.window.progress.back().fileSize, -1) << endless;
    EXPECT_EQ(reader.lists.List_Parole_Ripetute.Count(), 0) << endless;
  }

  // A writer that stalls after a line and a half: the hook is still told
  // while the data does not come, and when it stops the load the read ends
  // although the writer never closes (else this test would hang).
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string sent = "casa\nmare\npar";
  ASSERT_EQ(::write(writer, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  Words handed;
  int toldWhileStalled = 0;
  EXPECT_THROW(ReadWordBlocks(
                   fifo, [](std::uint64_t) {},
                   [&](const TLineFilter& filter) {
                     for (std::size_t i = 0; i < filter.WordCount(); ++i) handed.emplace_back(filter.Word(i));
                   },
                   [&](const TLoadProgress& p) {
                     toldWhileStalled += p.bytesRead == sent.size();
                     return toldWhileStalled < 3;
                   },
                   GetParam()),
               TLoadStopped);
  ::close(writer);
  EXPECT_EQ(handed, (Words{"casa", "mare"}));
  EXPECT_EQ(threadsOfThisProcess(), threads);
}

}  // namespace
}  // namespace contaparole
