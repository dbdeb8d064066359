// Files a user may really pick: word lists saved in another encoding or with
// other line ends, and binary files chosen by mistake.  Each loads without a
// crash or a hang (ctest's timeout), by the same byte rules as any file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "collation.h"
#include "fake_form.h"
#include "line_filter.h"
#include "temp_file.h"
#include "text_repair.h"

namespace contaparole {
namespace {

using namespace testing;  // TFakeForm, ItemsOf, TTempDir, Words

// The text as UTF-16 with its byte-order mark.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes;
  for (const char16_t unit : u"\uFEFF" + text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// What a PNG starts with, then noise: the signature's CR LF ends a line with
// no letter in it and the byte 26 that follows ends the data.
std::string PngLike() {
  std::string bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  std::mt19937 noise(7);
  for (int i = 0; i < 64 * 1024; ++i) bytes += static_cast<char>(noise());
  return bytes;
}

struct BadFileCase {
  const char* name;
  std::string bytes;
  Words items;  // of both lists, sorted
};

TEST(BadFilesTest, LoadByTheByteRules) {
  const BadFileCase cases[] = {
      // The NUL after each CR is a line of its own; é (E9 00) loses its byte.
      {"UTF-16LE with BOM", Utf16(u"casa\r\nperché\r\n", false), {"", "", "", "casa", "perch"}},
      {"UTF-16BE with BOM", Utf16(u"casa\r\nperché\r\n", true), {"", "", "casa", "perch"}},
      // Latin-1 è and é are no valid byte; © (A9) is, and is stored as '?'.
      {"Latin-1", "caff\xE8\r\nperch\xE9\n\xA9 Rossi\n", {"?ossi", "caff", "perch"}},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" "casa\nperché\n", {"casa", "perché"}},
      {"Windows line ends", "casa\r\nmare\r\n\r\nsole\r\n", {"", "casa", "mare", "sole"}},
      {"old Mac line ends", "casa\rmare\r\rsole\r", {"", "casa", "mare", "sole"}},
      {"an image", PngLike(), {""}},
  };
  TTempDir dir;
  for (const BadFileCase& c : cases) {
    TFakeForm form;
    form.Open(dir.Write("parole.txt", c.bytes));
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), c.items) << c.name;
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), c.items) << c.name;
    EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate],
              "Numero parole iniziali:" + std::to_string(c.items.size()))
        << c.name;
    EXPECT_TRUE(form.window.messages.empty()) << c.name;
  }
}

// The words of a whole file in memory, as the lists would store them.
Words StoredWordsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Words words;
  TLineFilter filter;
  const auto onWord = [&](std::string_view w) { words.push_back(RepairUtf8(w)); };
  filter.Feed(bytes.data(), bytes.size(), onWord);
  filter.Finish(onWord);
  std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
    return CompareTexts(a, b) < 0;
  });
  return words;
}

// a-z, the six accented vowels, and '?' where stray bytes were.
bool OnlyLettersAndQuestionMarks(std::string item) {
  for (const std::string_view accented : {"à", "è", "é", "ì", "ò", "ù"}) {
    for (std::size_t at; (at = item.find(accented)) != std::string::npos;) item.erase(at, accented.size());
  }
  return std::all_of(item.begin(), item.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || c == '?'; });
}

TEST(BadFilesTest, ExecutablesLoadAsWellFormedWordsInOrder) {
  for (const std::string path : {"/bin/ls", "/proc/self/exe"}) {
    TFakeForm form;
    form.Open(path);
    const Words items = ItemsOf(form.lists.List_Parole_Ripetute);
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), items) << path;
    EXPECT_EQ(items, StoredWordsOf(path)) << path;
    EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate],
              "Numero parole iniziali:" + std::to_string(items.size()))
        << path;
    for (const std::string& item : items) {
      EXPECT_TRUE(IsWellFormedUtf8(item)) << path;
      EXPECT_TRUE(OnlyLettersAndQuestionMarks(item)) << path << ": " << item;
    }
  }
}

}  // namespace
}  // namespace contaparole
