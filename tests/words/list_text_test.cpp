// The text of a list as "Copia elenco" and "Salva elenco…" give it, and
// the save that leaves the old file whole unless every byte is written.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fake_form.h"
#include "in_out_error.h"
#include "list_text.h"
#include "temp_file.h"

namespace contaparole {
namespace {

using namespace testing;  // TFakeForm, ItemsOf, TTempDir, Words

std::string TextOf(const TWordList& list) {
  std::string text;
  EXPECT_TRUE(WriteListText(list, [&](std::string_view piece, std::int64_t) {
    text += piece;
    return true;
  }));
  return text;
}

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The files of a folder but `keep`: what a save left behind.
std::vector<std::string> OtherFiles(const std::string& folder, const std::string& keep) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename() != keep) names.push_back(entry.path().filename());
  return names;
}

TEST(ListTextTest, EveryItemInOrderEachOnALine) {
  struct Case {
    const char* name;
    Words items;
    std::string text;
  };
  const Case cases[] = {
      {"an empty list", {}, ""},
      {"one empty item", {""}, "\n"},
      {"copies and accents", {"mare", "casa", "perché", "casa", ""}, "\ncasa\ncasa\nmare\nperché\n"},
      {"count entries", {"[ 002 ] casa", "[ 001 ] mare"}, "[ 001 ] mare\n[ 002 ] casa\n"},
      {"a repaired byte", {"\xC3" "b"}, "?b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWordList list;
    for (const std::string& item : c.items) list.Add(item);
    EXPECT_EQ(TextOf(list), c.text);
  }
}

TEST(ListTextTest, ComesInPiecesThatCountTheItemsAndCanBeStopped) {
  TWordList list;
  std::string expected;
  for (int i = 0; i < 200000; ++i) list.Add("parola" + std::to_string(i));
  for (const std::string& item : ItemsOf(list)) expected += item + "\n";
  // A word longer than a piece, and copies of it.
  const std::string longWord(kListTextPiece * 3 / 2, 'z');
  list.Add(longWord);
  list.Add(longWord);
  expected += longWord + "\n" + longWord + "\n";

  std::string text;
  std::int64_t lastItems = 0;
  int pieces = 0;
  EXPECT_TRUE(WriteListText(list, [&](std::string_view piece, std::int64_t items) {
    EXPECT_GE(items, lastItems);
    EXPECT_LE(piece.size(), longWord.size());
    lastItems = items;
    text += piece;
    ++pieces;
    return true;
  }));
  EXPECT_EQ(text, expected);
  EXPECT_EQ(lastItems, list.Count());
  EXPECT_GT(pieces, 3);

  pieces = 0;
  EXPECT_FALSE(WriteListText(list, [&](std::string_view, std::int64_t) { return ++pieces < 2; }));
  EXPECT_EQ(pieces, 2);
}

// What "Salva elenco…" writes of the left and the middle list loads back as
// the same words: before and after thinning, with copies, accents, empty
// lines, CR LF and letters that the load drops.
TEST(SaveListTextTest, TheLeftAndMiddleListsLoadBackAsTheSameWords) {
  TTempDir dir;
  TFakeForm form;
  form.Open(dir.Write("parole.txt", "Città\r\ncasa\n\nperché\nCasa 3!\ncasa\nvoilà\nÈ\n"));
  const auto loadsBack = [&](const TWordList& list, const char* name) {
    const std::string saved = dir.path() + "/" + name;
    EXPECT_TRUE(SaveListText(list, saved, [](std::int64_t) { return true; }));
    TFakeForm again;
    again.Open(saved);
    EXPECT_EQ(ItemsOf(again.lists.List_Parole_Ripetute), ItemsOf(list)) << name;
  };
  loadsBack(form.lists.List_Parole_Singole, "singole.txt");
  loadsBack(form.lists.List_Parole_Ripetute, "originale.txt");
  form.commands.B_Elimina_doppioniClick();
  loadsBack(form.lists.List_Parole_Singole, "doppioni.txt");
}

TEST(SaveListTextTest, ReplacesAFileOnlyWhenWholeAndKeepsItsPermissions) {
  TTempDir dir;
  TWordList list;
  list.Add("casa");
  list.Add("mare");
  const std::string target = dir.Write("elenco.txt", "vecchio\n");
  ::chmod(target.c_str(), 0640);

  // Stopped: the old file stays as it was, and nothing else is left.
  EXPECT_FALSE(SaveListText(list, target, [](std::int64_t) { return false; }));
  EXPECT_EQ(Contents(target), "vecchio\n");
  EXPECT_EQ(OtherFiles(dir.path(), "elenco.txt"), std::vector<std::string>{});

  EXPECT_TRUE(SaveListText(list, target, [](std::int64_t) { return true; }));
  EXPECT_EQ(Contents(target), "casa\nmare\n");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(OtherFiles(dir.path(), "elenco.txt"), std::vector<std::string>{});

  // Through a link, the file it names is replaced and the link stays.
  const std::string link = dir.path() + "/collegamento";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  list.Add("sole");
  EXPECT_TRUE(SaveListText(list, link, [](std::int64_t) { return true; }));
  EXPECT_EQ(Contents(target), "casa\nmare\nsole\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST(SaveListTextTest, AFailureLeavesWhatWasThereAndIsAnInOutError) {
  TTempDir dir;
  TWordList list;
  list.Add("casa");
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"a missing folder", dir.path() + "/manca/elenco.txt", 3, "Invalid filename"},
      {"a folder", dir.path(), 5, "Access denied"},
      // Never replaced by a plain file, not even by root.
      {"a FIFO", fifo, 5, "Access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      SaveListText(list, c.path, [](std::int64_t) { return true; });
      ADD_FAILURE() << "saved";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.ErrorCode, c.code);
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(OtherFiles(dir.path(), "fifo"), std::vector<std::string>{});
}

// Without the right to write, as a user who is not root: in a folder that
// may not be written, and over a file that may not be.
TEST(SaveListTextTest, WithoutPermissionIsAccessDenied) {
  TTempDir dir;
  const std::string readOnly = dir.Write("sola_lettura.txt", "vecchio\n");
  ::chmod(readOnly.c_str(), 0444);
  const std::string closedFolder = dir.path() + "/chiusa";
  ::mkdir(closedFolder.c_str(), 0555);
  ::chmod(dir.path().c_str(), 0755);
  for (const std::string& path : {readOnly, closedFolder + "/elenco.txt"}) {
    SCOPED_TRACE(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
      TWordList list;
      list.Add("casa");
      try {
        SaveListText(list, path, [](std::int64_t) { return true; });
      } catch (const EInOutError& error) {
        ::_exit(error.ErrorCode);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
  }
  EXPECT_EQ(Contents(readOnly), "vecchio\n");
}

}  // namespace
}  // namespace contaparole
