#include "word_commands.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cassert>
#include <optional>
#include <string>
#include <utility>

#include "count_entry.h"
#include "in_out_error.h"
#include "line_filter.h"
#include "road_phases.h"
#include "word_batch.h"
#include "word_file.h"

namespace contaparole {

std::string InitialCaption(TLabel label) {
  switch (label) {
    case TLabel::Lab_N_Parole_Caricate: return "Numero parole iniziali: 0";
    // "eliminate" here and "cancellate" once a command has run: as designed.
    case TLabel::Lab_Parole_Cancellate: return "Numero parole eliminate: 0";
    case TLabel::Lab_Parole_residue: return "Numero parole residue: 0";
    // "N.: " before the first click and "n. : " after it: as designed.
    case TLabel::Label2: return "Elemento n. :";
    case TLabel::Label3:
    case TLabel::Label5: return "Elemento selezionato N.: ";
  }
  return {};
}

namespace {

// Hands the heap's free memory back to the system: after a stopped load,
// the allocator would otherwise keep what the load's words had taken.
void ReturnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// Tells the window once that a load ended: at the latest on the way out.
class TLoadEnd {
 public:
  explicit TLoadEnd(TFormServices& form) : form_(form) {}
  ~TLoadEnd() { Now(); }
  TLoadEnd(const TLoadEnd&) = delete;
  TLoadEnd& operator=(const TLoadEnd&) = delete;
  void Now() {
    if (std::exchange(ended_, true)) return;
    form_.LoadEnded();
  }

 private:
  TFormServices& form_;
  bool ended_ = false;
};

// The copies in one list of the items of another in the same order, found
// by walking both in step, so that no table by text is needed: where the
// lists hold the same texts, every step is one comparison of ids.
class TCopiesInStep {
 public:
  TCopiesInStep(const TWordList& list, const TTextPool& pool) : runs_(list.EntryRuns()), pool_(pool) {}

  // Expects: distinct items, asked for in list order.
  std::uint32_t CopiesOf(const TWordEntry& item) {
    for (; run_ < runs_.size(); next()) {
      const TWordEntry e = runs_[run_][at_];
      if (e.text == item.text && e.number == item.number) {
        next();
        return e.copies;
      }
      if (CompareItems(pool_, e.Item(), item.Item()) > 0) return 0;
    }
    return 0;
  }

 private:
  void next() {
    if (++at_ == runs_[run_].size()) {
      at_ = 0;
      ++run_;
    }
  }

  std::vector<TEntryRun> runs_;
  const TTextPool& pool_;
  std::size_t run_ = 0;
  std::size_t at_ = 0;
};

}  // namespace

void TWordCommands::MenuItem2Click() {
  if (!form_.ExecuteOpenDialog()) {
    form_.ShowMessage("Operazione di apertura annullata");
    return;
  }
  LoadFile(form_.OpenDialogFileName());
}

void TWordCommands::LoadFile(const std::string& NOMEFILE) {
  const std::size_t textsBefore = lists_.Pool->Size();
  // A second thread, where two CPUs may be used, filters part of each read
  // and counts half of the words (by their hash); it ends with the command.
  TSecondHand second;
  const bool bothCores = readAhead_ != TReadAhead::Never &&
                         (readAhead_ != TReadAhead::Machine || SecondCoreAvailable());
  std::optional<TWordBatch> batch(std::in_place, *lists_.Pool, bothCores ? &second : nullptr,
                                  readAhead_ == TReadAhead::Machine ? TWordBatch::kLeastWordsForBothCores : 0);
  // Both lists take the words or neither does, even when memory runs out;
  // loaded into empty lists they share one array of entries.
  const auto addToBothLists = [&] {
    // Only the next load looks texts up again (and rebuilds the table): its
    // memory is better spent on the sorted entries and the lists.
    lists_.Pool->ReleaseTable();
    const TSharedEntries words = batch->SortedShared();
    const TRoadPhaseScope phase(TRoadPhase::Lists);
    TWordList::TPendingAdd left = lists_.List_Parole_Singole.PrepareAdd(words);
    TWordList::TPendingAdd middle = lists_.List_Parole_Ripetute.PrepareAdd(words);
    lists_.List_Parole_Singole.CommitAdd(std::move(left));
    lists_.List_Parole_Ripetute.CommitAdd(std::move(middle));
  };
  // The window may show how far the load has come, and the user may stop it.
  TLoadEnd loadEnd(form_);
  try {
    ReadWordBlocks(
        NOMEFILE, [&](std::uint64_t bytes) { batch->Reserve(bytes); },
        [&](const TLineFilter& filter) { batch->AddFiltered(filter); },
        [&](const TLoadProgress& progress) { return form_.LoadProgress(NOMEFILE, progress); }, readAhead_,
        /*hashAhead=*/true, bothCores ? &second : nullptr, bothCores ? &*batch : nullptr);
  } catch (const EInOutError&) {
    // The lines read before a failed read stay loaded; the counter does not move.
    addToBothLists();
    throw;
  } catch (const TLoadStopped&) {
    // Stopped by the user: nothing of this file is kept, and the memory it
    // took goes back to the system.
    batch.reset();
    lists_.Pool->Truncate(textsBefore);
    ReturnFreeMemory();
    loadEnd.Now();  // the progress box goes before the message comes
    form_.ShowMessage("Operazione di apertura annullata");
    return;
  }
  addToBothLists();
  // No blank after "iniziali:" once words are loaded: as designed.
  form_.SetCaption(TLabel::Lab_N_Parole_Caricate,
             "Numero parole iniziali:" + std::to_string(lists_.List_Parole_Ripetute.Count()));
}

void TWordCommands::B_Elimina_doppioniClick() {
  const TRoadPhaseScope phase(TRoadPhase::Thin);
  if (lists_.List_Parole_Singole.Count() == 0) {
    form_.ShowMessage("ListBox vuoto!");
    return;
  }
  const int MAX = lists_.List_Parole_Singole.Count() - 1;
  if (MAX >= 1) {
    // Walking back from the end selects every item from MAX down to 1 and
    // deletes it when it equals the one before; the walk ends on item 1,
    // deleted (nothing selected) exactly when the first word was repeated.
    const bool firstRepeated = lists_.List_Parole_Singole.Items(0) == lists_.List_Parole_Singole.Items(1);
    lists_.List_Parole_Singole.KeepOneCopyEach();
    lists_.List_Parole_Singole.SetItemIndex(firstRepeated ? -1 : 1);
  }
  form_.SetContaRipetizioniEnabled(true);
  const int residue = lists_.List_Parole_Singole.Count();
  form_.SetCaption(TLabel::Lab_N_Parole_Caricate,
             "Numero parole iniziali:" + std::to_string(lists_.List_Parole_Ripetute.Count()));
  form_.SetCaption(TLabel::Lab_Parole_residue, "Numero parole residue: " + std::to_string(residue));
  form_.SetCaption(TLabel::Lab_Parole_Cancellate,
             "Numero parole cancellate: " + std::to_string(MAX - residue + 1));
}

void TWordCommands::B_Conta_ripetizioniClick() {
  const TRoadPhaseScope phase(TRoadPhase::Count);
  const int N_MAX_PAROLE_SINGOLE = lists_.List_Parole_Singole.Count() - 1;
  if (N_MAX_PAROLE_SINGOLE < 0) {
    form_.ShowMessage("Elenco parole vuoto!");
    return;
  }
  // Every copy of a left word gets an entry with the word's copies in the
  // middle list.  Left order is word order, so ordering by count alone, and
  // keeping word order within a count, gives the order of the entries.
  // Words from files are plain texts; a left item that is itself a count
  // entry is still counted right, through its whole text.
  // Plain words (all of a load) are placed by a counting sort on their
  // counts: one pass counts, one pass places.  Counts from kCounted on are
  // rare (there are fewer such words than items / kCounted) and are sorted
  // apart.  A count entry among the words (only a list filled by hand holds
  // one) sends them all through the full comparison.
  constexpr std::uint32_t kCounted = 1 << 16;
  std::vector<std::uint32_t> countStart(kCounted + 1, 0);
  bool byCountThenWord = true;
  bool oneCopyEach = true;  // then the entries take the narrow layout
  std::size_t distinct = 0;
  // The middle list is in the same order as the left one: its copies of each
  // left item come from a walk over both in step, once per pass.
  TCopiesInStep counting(lists_.List_Parole_Ripetute, *lists_.Pool);
  lists_.List_Parole_Singole.ForEachEntry([&](const TWordEntry& PAROLA_1) {
    ++distinct;
    oneCopyEach = oneCopyEach && PAROLA_1.copies == 1;
    if (PAROLA_1.number != kNotCounted) {
      byCountThenWord = false;
      return;
    }
    ++countStart[std::min(counting.CopiesOf(PAROLA_1), kCounted)];
  });
  std::uint32_t total = 0;
  for (std::uint32_t& start : countStart) total += std::exchange(start, total);
  TCopiesInStep placing(lists_.List_Parole_Ripetute, *lists_.Pool);
  const auto byCount = [](const TWordEntry& a, const TWordEntry& b) { return a.number < b.number; };
  TSharedEntries sorted;
  if (byCountThenWord) {
    // One entry per distinct word: the left list may hold many copies again.
    auto entries = std::make_shared<TEntryArray>(oneCopyEach ? TEntryLayout::Numbers : TEntryLayout::Full);
    entries->resize(total);
    lists_.List_Parole_Singole.ForEachEntry([&](const TWordEntry& PAROLA_1) {
      const std::uint32_t PAROLE_RIPETUTE = placing.CopiesOf(PAROLA_1);
      entries->Set(countStart[std::min(PAROLE_RIPETUTE, kCounted)]++,
                   {PAROLA_1.text, PAROLA_1.copies, PAROLE_RIPETUTE});
    });
    // The rare counts from kCounted on, in one bucket so far.
    std::vector<TWordEntry> high;
    for (std::size_t i = countStart[kCounted - 1]; i < total; ++i) high.push_back((*entries)[i]);
    std::stable_sort(high.begin(), high.end(), byCount);
    for (std::size_t i = 0; i < high.size(); ++i) entries->Set(countStart[kCounted - 1] + i, high[i]);
    sorted = std::move(entries);
  } else {
    std::vector<TWordEntry> entries;
    entries.reserve(distinct);
    lists_.List_Parole_Singole.ForEachEntry([&](const TWordEntry& PAROLA_1) {
      const std::uint32_t PAROLE_RIPETUTE = placing.CopiesOf(PAROLA_1);
      const TItemText entry =
          PAROLA_1.number == kNotCounted
              ? TItemText{PAROLA_1.text, PAROLE_RIPETUTE}
              : InternItem(*lists_.Pool,
                           CountEntry(PAROLE_RIPETUTE, lists_.List_Parole_Singole.TextOf(PAROLA_1)));
      entries.push_back({entry.text, PAROLA_1.copies, entry.number});
    });
    std::sort(entries.begin(), entries.end(), [&](const TWordEntry& a, const TWordEntry& b) {
      return CompareItems(*lists_.Pool, a.Item(), b.Item()) < 0;
    });
    sorted = std::make_shared<const TEntryArray>(TEntryArray::From(entries));
  }
  lists_.List_Conta_Parole_Ripetute.AddEntries(sorted);

  lists_.List_Parole_Singole.SetItemIndex(N_MAX_PAROLE_SINGOLE);
  if (lists_.List_Parole_Ripetute.Count() > 0)
    lists_.List_Parole_Ripetute.SetItemIndex(lists_.List_Parole_Ripetute.Count() - 1);
  form_.Refresh();
}

void TWordCommands::B_Cancella_elementoClick() {
  if (lists_.List_Parole_Singole.ItemIndex() < 0) {
    form_.ShowMessage("Non hai selezionato alcun elemento!");
    return;
  }
  lists_.List_Parole_Singole.DeleteSelected();
}

void TWordCommands::MenuItem4Click() {
  lists_.List_Parole_Singole.Clear();
  lists_.List_Parole_Ripetute.Clear();
  lists_.List_Conta_Parole_Ripetute.Clear();
  // No list holds a text now: start the pool afresh.
  assert(lists_.List_Parole_Singole.Count() == 0 && lists_.List_Parole_Ripetute.Count() == 0 &&
         lists_.List_Conta_Parole_Ripetute.Count() == 0);
  lists_.Pool->Clear();
  form_.SetCaption(TLabel::Lab_N_Parole_Caricate, "Numero parole iniziali: 0");
  form_.SetCaption(TLabel::Lab_Parole_Cancellate, "Numero parole cancellate: 0");
  form_.SetCaption(TLabel::Lab_Parole_residue, "Numero parole residue: 0");
}

void TWordCommands::List_Parole_SingoleClick() {
  form_.SetCaption(TLabel::Label2, "Elemento n. : " + std::to_string(lists_.List_Parole_Singole.ItemIndex() + 1));
}

void TWordCommands::List_Parole_RipetuteClick() {
  form_.SetCaption(TLabel::Label3,
             "Elemento selezionato n. : " + std::to_string(lists_.List_Parole_Ripetute.ItemIndex() + 1));
}

void TWordCommands::List_Conta_Parole_RipetuteClick() {
  form_.SetCaption(TLabel::Label5, "Elemento selezionato n. : " +
                                 std::to_string(lists_.List_Conta_Parole_Ripetute.ItemIndex() + 1));
}

}  // namespace contaparole
