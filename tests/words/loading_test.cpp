#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cpu_tiers.h"
#include "fake_form.h"
#include "in_out_error.h"
#include "line_filter.h"
#include "plain_list.h"
#include "temp_file.h"
#include "text_pool.h"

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

// SortedAsListed(words): what the lists hold after loading a file whose
// lines the filter reads as `words`.
using contaparole::testing::SortedAsListed;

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

TEST(LineFilterTest, SplitsLinesAndKeepsValidBytesWhateverTheBlockSizeOnEveryTier) {
  for (const TCpuTier tier : TiersHere()) {
    const TTierFor scope(tier);
    for (const auto& c : kLineCases) {
      for (std::size_t block = 1; block <= c.bytes.size() + 1; ++block)
        EXPECT_EQ(filterInBlocks(c.bytes, block), c.words) << c.name << ", blocks of " << block << ", " << TierName(tier);
    }
  }
}

// A file cut into chunks anywhere, on one worker and on several: every line
// goes to the lists once, as the filter reads the whole file.
TEST(LoadingTest, EveryLineCaseLoadsAsTheFilterReadsItWhereverTheChunksEnd) {
  TTempDir dir;
  for (const auto& c : kLineCases) {
    const std::string file = dir.Write("parole.txt", c.bytes);
    for (std::size_t chunk = 1; chunk <= c.bytes.size() + 1; ++chunk) {
      for (const std::size_t workers : {1, 3}) {
        TFakeForm form(workers);
        form.commands.SetLoadSettings({chunk, 2, 1});
        form.Open(file);
        ASSERT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), SortedAsListed(c.words))
            << c.name << ", chunks of " << chunk << ", " << workers << " workers";
      }
    }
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
  TFakeForm form(1);
  try {
    form.Open(path);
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



class LoadingEveryWayTest : public ::testing::TestWithParam<TLoadWay> {};

INSTANTIATE_TEST_SUITE_P(, LoadingEveryWayTest, ::testing::ValuesIn(LoadWays()), LoadWayName);

int threadsOfThisProcess() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return count;
}

// The threads of this process once those that were joined have gone: the
// kernel may list a thread for a moment after its join has returned.
int threadsOnceSettled(int expected) {
  int count = threadsOfThisProcess();
  for (int tries = 0; count != expected && tries < 500; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    count = threadsOfThisProcess();
  }
  return count;
}

std::string linesUpTo(std::size_t size) {
  std::string bytes;
  for (int i = 0; bytes.size() < size; ++i) bytes += "parola" + std::to_string(i % 7) + "\n";
  return bytes.substr(0, size);
}

// Files of many reads and chunks, whatever falls on their ends: the lists
// hold the words of the whole file fed to a filter at once.
TEST_P(LoadingEveryWayTest, LoadsTheWordsOfTheWholeFileWhateverFallsOnTheChunkEnds) {
  constexpr std::size_t kChunk = 64 << 10;
  std::string random;
  std::mt19937 generator(17);
  const char alphabet[] = {'a', 'b', 'e', 'X', '\n', '\n', '\r', '\xC3', '\xA8', '\xA9', '1'};
  while (random.size() < 5 * kChunk / 2) random += alphabet[generator() % sizeof alphabet];
  const std::pair<const char*, std::string> files[] = {
      {"CR LF split by a chunk end", linesUpTo(kChunk - 5) + "casa\r\nmare\r\n" + linesUpTo(kChunk)},
      {"CR at a chunk end, no LF after it", linesUpTo(kChunk - 5) + "casa\rmare\n"},
      {"byte 26 in the third chunk", linesUpTo(2 * kChunk + 100) + "\x1A" "dopo\n" + linesUpTo(kChunk)},
      {"byte 26 first in a chunk", linesUpTo(kChunk) + "\x1A" "dopo\n"},
      {"byte 26 25 bytes before the end", linesUpTo(3 * kChunk) + "\x1A" + linesUpTo(24)},
      {"a line over three chunks, accented in the first", "casa\n\xC3\xA8" + std::string(3 * kChunk, 'a') + "\nmare\nfine"},
      {"random bytes", random},
  };
  TTempDir dir;
  for (const auto& [name, bytes] : files) {
    TFakeForm form(GetParam());
    form.Open(dir.Write("blocchi.txt", bytes));
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), SortedAsListed(filterInBlocks(bytes, bytes.size() + 1))) << name;
    EXPECT_EQ(form.lists.List_Parole_Ripetute.InvariantViolation(), "") << name;
  }
}

TEST_P(LoadingEveryWayTest, ALoadReportsItsProgressAndTheUserMayStopIt) {
  TTempDir dir;
  std::string many;
  for (int i = 0; i < 400'000; ++i) many += "parola\n";  // 2.8 MB
  const std::string file = dir.Write("tante.txt", many);
  const std::string few = dir.Write("poche.txt", "casa\nmare\n");

  // Before any load: this thread (and a sanitizer's own, if any).
  const int threadsBefore = threadsOfThisProcess();
  TFakeForm form(GetParam());
  form.Open(few);
  form.Open(file);
  // After two loads the workers have started, and wait now (this thread is
  // one of them); the thread each load runs on goes once it is over.
  const int threads = threadsBefore + static_cast<int>(form.commands.Workers()) - 1;
  EXPECT_EQ(threadsOnceSettled(threads), threads);
  form.window.progress.clear();
  form.Open(file);
  const std::vector<TLoadProgress>& told = form.window.progress;
  ASSERT_GE(told.size(), 2u);  // at the start and at the end
  for (std::size_t i = 1; i < told.size(); ++i) {
    EXPECT_GE(told[i].bytesRead, told[i - 1].bytesRead);
    EXPECT_GE(told[i].words, told[i - 1].words);
  }
  EXPECT_EQ(told.back().bytesRead, many.size());
  EXPECT_EQ(told.back().fileSize, static_cast<std::int64_t>(many.size()));
  EXPECT_EQ(told.back().words, 400'000u);
  EXPECT_EQ(form.window.loadsEnded, 3);
  EXPECT_EQ(threadsOnceSettled(threads), threads);

  // Stopped at once (held at its start until the window has asked, however
  // fast it would be): neither list keeps any of the file's words, no label
  // moves, and the message is the one of a cancelled dialog.
  const Words before = ItemsOf(form.lists.List_Parole_Ripetute);
  const std::size_t texts = form.lists.Pool->Size();
  const auto captions = form.window.captions;
  form.window.goOn = [](const TLoadProgress&) { return false; };
  TLoadSettings held = GetParam().settings;
  held.atPhase = [&form](TRoadPhase phase) {
    if (phase == TRoadPhase::Scan) form.window.stopAsked.wait(false);
  };
  form.commands.SetLoadSettings(held);
  form.Open(file);
  form.commands.SetLoadSettings(GetParam().settings);
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), before);
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), before);
  EXPECT_EQ(form.lists.Pool->Size(), texts);
  EXPECT_EQ(form.window.captions, captions);
  EXPECT_EQ(form.window.messages, Words{"Operazione di apertura annullata"});
  EXPECT_EQ(form.window.loadsEnded, 4);
  EXPECT_EQ(threadsOnceSettled(threads), threads);

  // Stopped part-way, once some words are counted: the same.
  form.window.messages.clear();
  form.window.goOn = [](const TLoadProgress& p) { return p.words < 1000; };
  std::string distinct;
  for (int i = 0; i < 300'000; ++i) distinct += "w" + std::to_string(i) + "\n";
  form.Open(dir.Write("diverse.txt", distinct));
  // The load may be over before it is seen to count: stopped, it keeps
  // nothing; loaded, it keeps everything.
  if (!form.window.messages.empty()) {
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), before);
    EXPECT_EQ(form.lists.Pool->Size(), texts);
  } else {
    EXPECT_EQ(form.lists.List_Parole_Ripetute.Count(), static_cast<int>(before.size()) + 300'000);
  }
  EXPECT_EQ(form.lists.List_Parole_Singole.Count(), form.lists.List_Parole_Ripetute.Count());
  EXPECT_EQ(form.lists.List_Parole_Ripetute.InvariantViolation(), "");

  // The pool goes on from there: the old words keep their texts, new ones come in.
  form.window.goOn = [](const TLoadProgress&) { return true; };
  const int count = form.lists.List_Parole_Ripetute.Count();
  form.Open(dir.Write("altre.txt", "mare\nzebra\ncasa\n"));
  EXPECT_EQ(form.lists.List_Parole_Ripetute.Count(), count + 3);
  EXPECT_EQ(form.lists.List_Parole_Ripetute.InvariantViolation(), "");
}

// A file of many chunks, with stray bytes and empty lines, loaded twice (the
// second time into lists that hold its texts): every way gives the lists and
// labels of one worker reading it whole.
TEST_P(LoadingEveryWayTest, LoadsWhatOneWorkerLoads) {
  std::mt19937 generator(23);
  const char* const pieces[] = {"a", "b\xC3\xA8", "\n", "\r\n", "\xC3", "\xA9", "casa", "\n\n", "x"};
  std::string bytes;
  while (bytes.size() < (1 << 20)) bytes += pieces[generator() % std::size(pieces)];
  TTempDir dir;
  const std::string file = dir.Write("parole.txt", bytes);
  const auto loaded = [&](const TLoadWay& way) {
    TFakeForm form(way);
    form.Open(file);
    form.Open(file);
    return std::pair(ItemsOf(form.lists.List_Parole_Ripetute), form.window.captions);
  };
  TLoadWay way = GetParam();
  if (way.settings.chunkBytes > 0 && way.settings.chunkBytes < 4096) way.settings = {4099, 1031, 257};  // a few hundred chunks
  const auto oneWorker = loaded({"OneWorker", 1, {}});
  ASSERT_GT(oneWorker.first.size(), 250'000u);
  EXPECT_EQ(loaded(way), oneWorker);
}

TEST_P(LoadingEveryWayTest, SourcesWithoutEndOrWriterNeitherBlockNorRunForEver) {
  TTempDir dir;
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // No writer: opening does not wait, and it reads as an empty file.
  TFakeForm form(GetParam());
  form.Open(fifo);
  EXPECT_EQ(form.lists.List_Parole_Ripetute.Count(), 0);
  EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali:0");

  // Endless sources, whose size is not known, until the user stops them.
  for (const char* endless : {"/dev/zero", "/proc/self/pagemap"}) {
    TFakeForm reader(GetParam());
    reader.window.goOn = [](const TLoadProgress& p) { return p.bytesRead < (8u << 20); };
    reader.Open(endless);
    EXPECT_EQ(reader.window.messages, Words{"Operazione di apertura annullata"}) << endless;
    EXPECT_EQ(reader.window.progress.back().fileSize, -1) << endless;
    EXPECT_EQ(reader.lists.List_Parole_Ripetute.Count(), 0) << endless;
  }

  // A writer that stalls after a line and a half: the load still answers
  // while the data does not come, and stops although the writer never
  // closes (else this test would hang).
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string sent = "casa\nmare\npar";
  ASSERT_EQ(::write(writer, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  int toldWhileStalled = 0;
  form.window.goOn = [&](const TLoadProgress& p) {
    toldWhileStalled += p.bytesRead == sent.size();
    return toldWhileStalled < 3;
  };
  form.Open(fifo);
  ::close(writer);
  EXPECT_EQ(toldWhileStalled, 3);
  EXPECT_EQ(form.window.messages, Words{"Operazione di apertura annullata"});
  EXPECT_EQ(form.lists.List_Parole_Ripetute.Count(), 0);
}

}  // namespace
}  // namespace contaparole
