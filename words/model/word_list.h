#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "count_entry.h"
#include "item_text.h"
#include "text_pool.h"
#include "word_entries.h"

namespace contaparole {

// The most items a list holds, and what a change past it throws
// (std::length_error).
inline constexpr std::uint64_t kMostListItems = INT_MAX;
[[noreturn]] void ThrowTooManyItems();

// What a reset of the whole list did.
enum class TResetKind {
  Cleared,        // every item is gone
  EntriesAdded,   // copies of the given entries came in; no text left
  CopiesDropped,  // every text kept one copy; the texts are the same as before
};

// A loop the caller of PrepareAdd lends: runs body(i) for every i in
// [0, n), maybe several at once on threads of its own; what a body throws
// comes out of the loop.
using TParallelFor = std::function<void(std::size_t n, const std::function<void(std::size_t)>& body)>;
// The loop on the caller's thread: one body after another.
TParallelFor SerialFor();

// What an observer works out of the entries an add brings, before they come
// in: on the thread that prepares the add, which may run beside the list's
// own thread, so it reads nothing that thread changes.  What it answers is
// handed to AfterReset with the add.
class TAddPreview {
 public:
  virtual ~TAddPreview() = default;
  virtual std::int64_t Of(TEntryRun added, const TTextPool& pool, const TParallelFor& parallel) const = 0;
  // Whether `other` answers as this one does for any entries: then entries
  // that two lists take alike are worked out once.
  virtual bool AnswersAs(const TAddPreview& /*other*/) const { return false; }
};

// Told by a list before and after each change, so a view can follow it.
// Every allocation a change needs is made before the first notification, so
// each Before is followed by its After; an observer must not throw either.
//
// SelectionChanged comes whenever ItemIndex changes: an assignment; a change
// that drops the selection (DeleteSelected, Clear, KeepOneCopyEach), told
// before the items go, while the item that was selected is still there; an
// add that moves the selected item down, told after the add, when the item
// has its new index.
class TWordListObserver {
 public:
  static constexpr std::int64_t kNoPreview = -1;
  virtual ~TWordListObserver() = default;
  virtual void BeforeReset() noexcept {}  // many items change at once
  // `added`: with EntriesAdded, the entries that came in, and what the
  // observer's AddPreview made of them (kNoPreview when the add was prepared
  // without it); empty otherwise.
  virtual void AfterReset(TResetKind /*kind*/, TEntryRun /*added*/, std::int64_t /*preview*/) noexcept {}
  // Asked on the list's thread before an add is prepared; null: none.
  virtual std::shared_ptr<const TAddPreview> AddPreview() const { return nullptr; }
  virtual void BeforeInsert(int /*index*/) noexcept {}
  virtual void AfterInsert(int /*index*/) noexcept {}
  virtual void BeforeRemove(int /*index*/) noexcept {}
  virtual void AfterRemove(int /*index*/) noexcept {}
  virtual void SelectionChanged() noexcept {}
};

// The model of a sorted list box with a single selection.
//
// Invariant: the items are in ascending CompareTexts order; items with
// identical text are adjacent and stored once, as one entry with its number
// of copies; ItemIndex is -1 or a valid index.  A new copy of a text goes after
// the copies already present.
//
// Storage is a treap of chunks of entries, ordered by text, each node knowing
// how many items its subtree holds.  With n items and d distinct texts:
// Count and ItemIndex O(1); Add, Items[i] and DeleteSelected O(log d) expected
// plus a move inside one chunk of at most 2 * kChunk entries; the whole-list
// steps (AddEntries, KeepOneCopyEach, Entries, Clear) O(d + k).
// Memory follows d, not n.
//
// Preconditions are stated as "Expects:" and checked in the checked build
// (scripts/sanitize); a reference or view the list hands out lives until the
// list next changes (any call that is not const).
class TWordList {
 public:
  // Lists that share a pool store a text once and can take each other's
  // entries.  Without a pool the list has its own.
  explicit TWordList(std::shared_ptr<TTextPool> pool = nullptr);
  ~TWordList();
  TWordList(const TWordList&) = delete;
  TWordList& operator=(const TWordList&) = delete;

  // Inserts the word (UTF-8 bytes; malformed bytes are repaired, see
  // RepairUtf8) at its sorted position.  The selected item stays selected.
  void Add(std::string_view word);
  int Count() const;
  // The text of item i, 0 <= i < Count(), as UTF-8.
  std::string Items(int i) const;
  // The entry that item i belongs to.
  TWordEntry EntryAt(int i) const;
  // The text of an entry of this list.
  std::string TextOf(const TWordEntry& entry) const { return ItemText(*pool_, entry.Item()); }
  // The same text in two pieces, without copying the word: the count
  // entry's prefix ("[ 003 ] ", empty for a plain word) and the pooled word.
  std::string PrefixOf(const TWordEntry& entry) const {
    return entry.number == kNotCounted ? std::string() : CountPrefix(entry.number);
  }
  // Valid until the pool grows or is cleared.
  std::string_view WordOf(const TWordEntry& entry) const { return pool_->View(entry.text); }
  int ItemIndex() const { return selected_; }
  // Selects item n (the commands assign 0 <= n < Count()); -1 drops the
  // selection.  Assigning the selected index does nothing.
  void SetItemIndex(int n);
  // Removes the selected item, if any; afterwards nothing is selected.
  void DeleteSelected();
  void Clear();

  // The index of the first item that does not sort before `text` (under
  // CompareTexts), or Count() when every item does.  O(log d) comparisons.
  int IndexOfFirstNotBefore(std::string_view text) const;

  // Whole-list steps of the commands.
  // Adds the given copies: the same contents and selection as one Add per
  // copy.
  // Expects: `entries` are distinct texts of this list's pool, ascending.
  void AddEntries(const std::vector<TWordEntry>& entries);
  // AddEntries in two steps, so that several lists can take words all or
  // none: PrepareAdd does all the work that may fail and changes nothing;
  // CommitAdd cannot fail.  PrepareAdd may run on another thread while the
  // list's own thread reads the list and changes its selection, but nothing
  // else; it runs `preview` (the observer's AddPreview, asked on the list's
  // thread) with `parallel` (serial by default), and throws TStopped once
  // `stop` is asked.
  // Expects: as AddEntries; the pending add is committed to the list that
  // prepared it, its items unchanged in between, and `entries` live until
  // the commit (observers are shown them).
  class TPendingAdd;
  TPendingAdd PrepareAdd(const std::vector<TWordEntry>& entries) const;
  // The same for shared entries: an empty list takes them as they are, so
  // lists loaded together hold one copy of them between them.
  TPendingAdd PrepareAdd(const TSharedEntries& entries, const TAddPreview* preview = nullptr,
                         const TParallelFor* parallel = nullptr, std::stop_token stop = {}) const;
  void AddEntries(const TSharedEntries& entries);
  void CommitAdd(TPendingAdd&& pending) noexcept;
  // The observer's, asked now; null without one.
  std::shared_ptr<const TAddPreview> AddPreview() const { return observer_ ? observer_->AddPreview() : nullptr; }
  // Leaves one copy of every text and drops the selection; returns how many
  // items were removed.
  int KeepOneCopyEach();
  // The distinct texts in order with their copies.
  std::vector<TWordEntry> Entries() const;
  // Calls visit(const TWordEntry&) for the distinct texts in order, without
  // copying the list.
  template <class Visit>
  void ForEachEntry(Visit&& visit) const;
  // The distinct texts in order, as the runs the list keeps them in, for a
  // walk that goes at its own pace.  O(d / chunk size).
  std::vector<TEntryRun> EntryRuns() const;

  // What is wrong with the list's inner structure (order, counts, balance,
  // selection), or empty when nothing is.  O(n) in chunks plus d
  // comparisons; for tests and the fuzzer.
  std::string InvariantViolation() const;

  const std::shared_ptr<TTextPool>& SharedPool() const { return pool_; }
  void SetObserver(TWordListObserver* observer) { observer_ = observer; }

 private:
  class Tree;
  // Drops the selection, if any, and tells the observer.
  void dropSelection() noexcept;
  void forEachChunk(const std::function<void(TEntryRun)>& visit) const;
  std::shared_ptr<TTextPool> pool_;
  std::unique_ptr<Tree> tree_;
  int selected_ = -1;
  std::uint64_t contents_ = 0;  // counts the changes of the items, for CommitAdd's check
  TWordListObserver* observer_ = nullptr;
};

class TWordList::TPendingAdd {
 public:
  TPendingAdd(TPendingAdd&&) noexcept;
  ~TPendingAdd();

 private:
  friend class TWordList;
  TPendingAdd();
  std::unique_ptr<Tree> tree_;  // the list's contents after the add
  const TWordList* list_ = nullptr;  // for checking the precondition of CommitAdd
  std::uint64_t contents_ = 0;
  TEntryRun added_;
  std::int64_t preview_ = TWordListObserver::kNoPreview;
};

template <class Visit>
void TWordList::ForEachEntry(Visit&& visit) const {
  forEachChunk([&](TEntryRun chunk) {
    for (std::size_t i = 0; i < chunk.size(); ++i) visit(chunk[i]);
  });
}

}  // namespace contaparole
