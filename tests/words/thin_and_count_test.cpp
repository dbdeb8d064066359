/*
 * Runs the form's thinning and counting commands on word files written to a temporary folder, and
 * compares lists, selections, captions and messages with what is expected. Opening a file fills
 * the left list (List_Parole_Singole) and the middle one (List_Parole_Ripetute). Thinning then
 * deletes repeats from the left alone, and counting looks each left word up in the middle to add
 * an entry on the right (List_Conta_Parole_Ripetute). The first tests use small fixed cases, a
 * larger one splits the counting among workers, and the last plays random sessions against a
 * simple model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "collation.h"
#include "count_entry.h"
#include "fake_form.h"
#include "plain_list.h"
#include "temp_file.h"
#include "text_pool.h"
#include "text_repair.h"

namespace contaparole {
namespace {

using namespace testing;  // TFakeForm, ItemsOf, TTempDir, Words

// Ends every word with a newline, the last too, so an empty word becomes a blank line and loads as
// an empty item: {"", "ape"} gives "\nape\n".
std::string lines(const Words& words) {
  std::string text;
  for (const auto& w : words) text += w + "\n";
  return text;
}

Words repeat(const std::string& word, int times) { return Words(times, word); }

TEST(ThinTest, EmptyListIsRefused) {
  TFakeForm form;
  form.commands.B_Elimina_doppioniClick();
  EXPECT_EQ(form.window.messages, Words{"ListBox vuoto!"});
  EXPECT_FALSE(form.window.contaRipetizioniEnabled);
  // A completed run writes "cancellate" here; the starting word "eliminate" shows that the refused
  // command left the caption alone.
  EXPECT_EQ(form.window.captions[TLabel::Lab_Parole_Cancellate], "Numero parole eliminate: 0");
}

TEST(ThinTest, LeavesOneCopyAndReportsTheCounters) {
  struct Case {
    Words file;
    Words left;
    const char* residue;
    const char* deleted;
    int selected;
  };
  // `selected` follows from a walk that goes from the last item down to index 1, selecting each:
  // it ends at 1 if that item stays, as in ape, casa, casa, and at -1 if that item is deleted or
  // the list has one word and no walk takes place.
  const Case cases[] = {
      {{"casa", "casa", "casa", "mare"}, {"casa", "mare"}, "Numero parole residue: 2", "Numero parole cancellate: 2", -1},
      {{"casa"}, {"casa"}, "Numero parole residue: 1", "Numero parole cancellate: 0", -1},
      {{"", "", "", "ape", "ape"}, {"", "ape"}, "Numero parole residue: 2", "Numero parole cancellate: 3", -1},
      {{"ape", "casa", "casa"}, {"ape", "casa"}, "Numero parole residue: 2", "Numero parole cancellate: 1", 1},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    TFakeForm form;
    form.Open(dir.Write("f", lines(c.file)));
    form.commands.B_Elimina_doppioniClick();
    EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), c.left);
    // The middle list keeps its repeats, since counting depends on them.
    EXPECT_EQ(form.lists.List_Parole_Ripetute.Count(), static_cast<int>(c.file.size()));
    EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali:" + std::to_string(c.file.size()));
    EXPECT_EQ(form.window.captions[TLabel::Lab_Parole_residue], c.residue);
    EXPECT_EQ(form.window.captions[TLabel::Lab_Parole_Cancellate], c.deleted);
    EXPECT_EQ(form.lists.List_Parole_Singole.ItemIndex(), c.selected);
    EXPECT_TRUE(form.window.contaRipetizioniEnabled);
  }
}

// The deleted counter covers the latest run, not a total: the first run removes one "casa", the
// second finds two different words and reports 0.
TEST(ThinTest, SecondRunDeletesNothing) {
  TTempDir dir;
  TFakeForm form;
  form.Open(dir.Write("f", "casa\ncasa\nmare\n"));
  form.commands.B_Elimina_doppioniClick();
  form.commands.B_Elimina_doppioniClick();
  EXPECT_EQ(form.window.captions[TLabel::Lab_Parole_Cancellate], "Numero parole cancellate: 0");
  EXPECT_EQ(form.window.captions[TLabel::Lab_Parole_residue], "Numero parole residue: 2");
}

TEST(CountTest, EmptyListIsRefused) {
  TFakeForm form;
  form.commands.B_Conta_ripetizioniClick();
  EXPECT_EQ(form.window.messages, Words{"Elenco parole vuoto!"});
  EXPECT_EQ(form.lists.List_Conta_Parole_Ripetute.Count(), 0);
}

TEST(CountTest, EntriesAreOrderedByCountThenWord) {
  TTempDir dir;
  TFakeForm form;
  form.Open(dir.Write("f", lines({"sole", "casa", "mare", "sole", "casa", "sole"})));
  form.commands.B_Elimina_doppioniClick();
  form.commands.B_Conta_ripetizioniClick();
  EXPECT_EQ(ItemsOf(form.lists.List_Conta_Parole_Ripetute),
            (Words{"[ 001 ] mare", "[ 002 ] casa", "[ 003 ] sole"}));
  // Counting leaves the last item selected in both lists: index 2 of the three thinned words,
  // index 5 of the six loaded.
  EXPECT_EQ(form.lists.List_Parole_Singole.ItemIndex(), 2);
  EXPECT_EQ(form.lists.List_Parole_Ripetute.ItemIndex(), 5);
  form.commands.B_Conta_ripetizioniClick();  // every run appends a full set
  EXPECT_EQ(ItemsOf(form.lists.List_Conta_Parole_Ripetute),
            (Words{"[ 001 ] mare", "[ 001 ] mare", "[ 002 ] casa", "[ 002 ] casa", "[ 003 ] sole",
                   "[ 003 ] sole"}));
}

TEST(CountTest, LargeCountsAreShownInFullAndStayInOrder) {
  Words file = repeat("ape", 999);
  for (const auto& w : repeat("casa", 1234)) file.push_back(w);
  for (const auto& w : repeat("mare", 1000)) file.push_back(w);
  for (const auto& w : repeat("", 2)) file.push_back(w);
  TTempDir dir;
  TFakeForm form;
  form.Open(dir.Write("f", lines(file)));
  form.commands.B_Elimina_doppioniClick();
  form.commands.B_Conta_ripetizioniClick();
  // Compared as text, "[ 1000 ]" would come before "[ 999 ]", so this order holds only if entries
  // are placed by number. Three digits are a minimum width, not a limit.
  EXPECT_EQ(ItemsOf(form.lists.List_Conta_Parole_Ripetute),
            (Words{"[ 002 ] ", "[ 999 ] ape", "[ 1000 ] mare", "[ 1234 ] casa"}));
}

// Without thinning, both left copies are looked up in the middle list, and each finds two.
TEST(CountTest, AWordLeftTwiceGetsItsTrueCountTwice) {
  TTempDir dir;
  TFakeForm form;
  form.Open(dir.Write("f", "casa\ncasa\n"));
  form.commands.B_Conta_ripetizioniClick();
  EXPECT_EQ(ItemsOf(form.lists.List_Conta_Parole_Ripetute), (Words{"[ 002 ] casa", "[ 002 ] casa"}));
}

// Many words are counted in shares, one a worker: each share's walk through
// the middle list starts at its first word, which may follow words deleted
// from the left list alone, and each count, the largest too, keeps word
// order across the shares.
TEST(CountTest, ManyWordsCountInSharesAsOneByOne) {
  std::mt19937 rng(23);
  Words file;
  for (int i = 0; i < 50000; ++i) {
    std::string word;
    // Writes i in base 26, lowest digit first, so each i gives a different word: 0 is "a", 26 is
    // "ab". The empty() test gives 0 its one letter. No i below 50000 gives "zzzz", which sorts
    // after all of these words.
    for (int n = i; n > 0 || word.empty(); n /= 26) word += static_cast<char>('a' + n % 26);
    for (int copies = std::uniform_int_distribution<int>(1, 3)(rng); copies > 0; --copies) file.push_back(word);
  }
  // Copies from 2^16 on are placed apart, then sorted: the first word (in
  // the first share) gets more of them than the last (in the last).
  for (int i = 0; i <= 1 << 16; ++i) {
    file.push_back("a");
    file.push_back("zzzz");
  }
  // With the one to three copies made above, "a" totals 65539 to 65541 against 65537 for "zzzz",
  // so the first word of the left list must end up last on the right.
  file.push_back("a");
  std::shuffle(file.begin(), file.end(), rng);
  for (const std::size_t workers : {2, 3})
    for (const bool thin : {true, false}) {
      TTempDir dir;
      TFakeForm form(workers);
      form.Open(dir.Write("f", lines(file)));
      if (thin) form.commands.B_Elimina_doppioniClick();
      TWordList& left = form.lists.List_Parole_Singole;
      // Around where the shares meet.
      for (std::size_t meet = 1; meet < workers; ++meet) {
        for (int k = 0; k < 5; ++k) {
          // Set again for each deletion, since a deletion uses up the selection, and worked out
          // from the shrinking count. With 50001 thinned words and two workers the first one
          // deleted is at 25000 - 2 = 24998.
          left.SetItemIndex(static_cast<int>(left.Count() * meet / workers) - 2);
          form.commands.B_Cancella_elementoClick();
        }
      }
      std::map<std::string, int> copies;
      // Counted from the middle list, which the deletions above don't touch: a word that lost a
      // left copy still has its full count.
      for (const auto& w : ItemsOf(form.lists.List_Parole_Ripetute)) ++copies[w];
      std::vector<std::pair<int, std::string>> expected;
      for (const auto& w : ItemsOf(left)) expected.emplace_back(copies[w], w);
      // Left order is word order: by count, keeping it.
      std::stable_sort(expected.begin(), expected.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      Words entries;
      // Expected entries come from CountEntry itself, so this test checks counts and order; the
      // literal strings in the smaller tests check the format.
      for (const auto& [n, w] : expected) entries.push_back(CountEntry(static_cast<std::uint32_t>(n), w));
      form.commands.B_Conta_ripetizioniClick();
      EXPECT_EQ(ItemsOf(form.lists.List_Conta_Parole_Ripetute), entries)
          << (thin ? "thinned" : "as loaded") << ", " << workers << " workers";
    }
}

// The commands as a deliberately plain model: sorted vectors, one item at a
// time, the thinning walk step by step and a full scan per counted word.
class PlainForm {
 public:
  using List = testing::TPlainList;
  // Load fills `left` and `middle` alike; Thin and DeleteWord shrink `left` only, and Count adds
  // to `right`.
  List left, middle, right;
  // Wording matters, as the captions are compared whole: "eliminate" lasts until the first
  // thinning or clearing, and "iniziali: 0" has a space that the caption of a loaded list lacks.
  std::string loaded = "Numero parole iniziali: 0", deleted = "Numero parole eliminate: 0",
              residue = "Numero parole residue: 0";
  // Set by the first thinning that isn't refused and never reset, not even by ClearAll, so Count
  // can still be asked to run on an empty list.
  bool countEnabled = false;
  Words messages;

  // Adds to what is already there, so after loads of 3 and 4 words the caption says 7.
  void Load(const Words& words) {
    for (const auto& w : words) {
      left.Add(w);
      middle.Add(w);
    }
    loaded = "Numero parole iniziali:" + std::to_string(middle.items.size());
  }
  void Thin() {
    if (left.items.empty()) return messages.push_back("ListBox vuoto!");
    const int MAX = static_cast<int>(left.items.size()) - 1;
    // Going downwards, a deletion moves only items already compared. The walk stops at 1 because
    // each item is compared with the one before it.
    for (int i = MAX; i >= 1; --i) {
      left.selected = i;
      if (left.items[i - 1] == left.items[i]) left.DeleteSelected();
    }
    countEnabled = true;
    loaded = "Numero parole iniziali:" + std::to_string(middle.items.size());
    residue = "Numero parole residue: " + std::to_string(left.items.size());
    // MAX is the old size less one, hence the + 1: four words thinned to two give 3 - 2 + 1 = 2.
    deleted = "Numero parole cancellate: " + std::to_string(MAX - static_cast<int>(left.items.size()) + 1);
  }
  void Count() {
    if (left.items.empty()) return messages.push_back("Elenco parole vuoto!");
    for (std::size_t i = 0; i < left.items.size(); ++i) {
      left.selected = static_cast<int>(i);
      const auto n = std::count(middle.items.begin(), middle.items.end(), left.items[i]);
      right.Add(CountEntry(static_cast<std::uint32_t>(n), left.items[i]));
    }
    if (!middle.items.empty()) middle.selected = static_cast<int>(middle.items.size()) - 1;
  }
  void DeleteWord() {
    if (left.selected < 0) return messages.push_back("Non hai selezionato alcun elemento!");
    left.DeleteSelected();
  }
  void ClearAll() {
    left = middle = right = List();
    loaded = "Numero parole iniziali: 0";
    // Clearing writes "cancellate", not the "eliminate" of a new form.
    deleted = "Numero parole cancellate: 0";
    residue = "Numero parole residue: 0";
  }
};

TEST(CommandsTest, MatchAPlainModelOverRandomSessions) {
  // "\xC3" and "\xA9" are malformed alone but form "é" when they meet in that order, so random
  // joins give both broken and valid text.
  static const Words pieces = {"a", "b", "e", "è", "é", "\xC3", "\xA9"};
  std::mt19937 rng(17);
  const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); };
  TTempDir dir;
  for (int session = 0; session < 150; ++session) {
    TFakeForm form;
    PlainForm plain;
    for (int step = 0; step < 12; ++step) {
      const int op = pick(0, 9);
      if (op < 3) {
        // Up to 25 words of at most two pieces each, so repeats and empty words are frequent.
        Words words(pick(0, 25));
        for (auto& w : words)
          for (int n = pick(0, 2); n > 0; --n) w += pieces[pick(0, static_cast<int>(pieces.size()) - 1)];
        form.Open(dir.Write("f", lines(words)));
        plain.Load(words);
      } else if (op < 5) {
        form.commands.B_Elimina_doppioniClick();
        plain.Thin();
      } else if (op < 7) {
        // Calling the handler directly would bypass the disabled button, so the session counts
        // only once thinning has enabled it.
        if (plain.countEnabled) {
          form.commands.B_Conta_ripetizioniClick();
          plain.Count();
        }
      } else if (op < 9) {
        // Otherwise the deletion acts on whatever selection earlier steps left, or on none, which
        // must add a message.
        if (!plain.left.items.empty() && pick(0, 1)) {
          const int i = pick(0, static_cast<int>(plain.left.items.size()) - 1);
          form.lists.List_Parole_Singole.SetItemIndex(i);
          plain.left.selected = i;
        }
        form.commands.B_Cancella_elementoClick();
        plain.DeleteWord();
      } else {
        form.commands.MenuItem4Click();
        plain.ClearAll();
      }
      // Everything is compared after each step, so a failure points to the command that caused it,
      // and ASSERT ends the test before later steps build on the difference.
      ASSERT_EQ(ItemsOf(form.lists.List_Parole_Singole), plain.left.items);
      ASSERT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), plain.middle.items);
      ASSERT_EQ(ItemsOf(form.lists.List_Conta_Parole_Ripetute), plain.right.items);
      ASSERT_EQ(form.lists.List_Parole_Singole.ItemIndex(), plain.left.selected);
      ASSERT_EQ(form.lists.List_Parole_Ripetute.ItemIndex(), plain.middle.selected);
      ASSERT_EQ(form.lists.List_Conta_Parole_Ripetute.ItemIndex(), plain.right.selected);
      ASSERT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], plain.loaded);
      ASSERT_EQ(form.window.captions[TLabel::Lab_Parole_Cancellate], plain.deleted);
      ASSERT_EQ(form.window.captions[TLabel::Lab_Parole_residue], plain.residue);
      ASSERT_EQ(form.window.contaRipetizioniEnabled, plain.countEnabled);
      ASSERT_EQ(form.window.messages, plain.messages);
    }
  }
}

}  // namespace
}  // namespace contaparole
