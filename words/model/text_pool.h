#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "big_array.h"
#include "text_segment.h"

namespace contaparole {

// Keeps every distinct text once and hands out a small id for it, so a word
// loaded into two lists is stored once and the lists hold small entries.
//
// Invariant: one id per distinct text; ids 0 to Size() - 1, in segments of
// consecutive ids.  Not every text is in a list: a load may bring one it
// counted and took back.  Texts added one by one (Intern) go into a small
// segment of their own at the end; a load brings its new texts in one
// segment, which it first stages beside the pool (Stage: their ids follow
// Size(), and View reads them, but Size() does not count them) and which is
// then taken in (CommitStaged) or dropped.  Staging and dropping touch
// nothing that a reader of the texts before Size() reads, so they may run on
// a load's thread while the window reads the lists.
//
// Intern finds texts through an index (open addressing, at most half full,
// 8 bytes a slot) that it builds when it first needs it and that a load's
// commit gives back: loads find their old texts their own way.
// Costs: View O(log segments); Intern O(length) expected, plus building the
// index, O(texts), after a load.  Memory: the texts' bytes, 4 bytes per text,
// and 16 to 32 per text while the index is there.
class TTextPool {
 public:
  TTextPool() = default;
  // For tests: segments keep `offsetBits` low bits of an offset instead of
  // 32, so that the higher bits are used on small texts too.
  explicit TTextPool(unsigned offsetBits) : offsetBits_(offsetBits) {}
  TTextPool(const TTextPool&) = delete;
  TTextPool& operator=(const TTextPool&) = delete;

  // The id of a text, adding it when new.  Expects: nothing staged.
  TTextId Intern(std::string_view text);

  // The bytes of a text, committed or staged; valid until the pool changes.
  std::string_view View(TTextId id) const {
    const TTextSegment& segment = segmentOf(id);
    return segment.View(id - segment.FirstId());
  }
  std::string Text(TTextId id) const { return std::string(View(id)); }
  std::size_t Size() const { return size_; }
  unsigned OffsetBits() const { return offsetBits_; }

  // Holds a load's new texts aside, each segment's ids following those of
  // the one before.  Expects: segments[0]->FirstId() == Size(), nothing
  // staged.
  void Stage(std::vector<std::unique_ptr<TTextSegment>> segments);
  // Takes the staged texts in (their ids now count in Size()), or drops them.
  // CommitStaged throws std::bad_alloc, changing nothing.
  void CommitStaged();
  void DropStaged() noexcept;
  // Drops them from the pool but hands them over, for the caller to free
  // when it suits it.
  std::vector<std::unique_ptr<TTextSegment>> TakeStaged() noexcept;

  // Gives the index's memory back; Intern builds it again when it needs it.
  void ReleaseIndex() { index_.reset(), indexed_ = 0; }

  // Drops every text.  Expects: no list holds an id of this pool.
  void Clear();
  // Changes on every Clear, so that whoever keeps something per id can tell
  // that the ids may now name other texts.
  std::uint64_t Generation() const { return generation_; }

 private:
  using TSegments = std::vector<std::unique_ptr<TTextSegment>>;
  static const TTextSegment& segmentIn(const TSegments& segments, const std::vector<TTextId>& firstIds, TTextId id) {
    // Most pools hold one or two segments, and the last is the most often asked.
    if (id >= segments.back()->FirstId()) return *segments.back();
    const auto after = std::upper_bound(firstIds.begin(), firstIds.end(), id);
    return *segments[static_cast<std::size_t>(after - firstIds.begin()) - 1];
  }
  const TTextSegment& segmentOf(TTextId id) const {
    if (id >= size_) return segmentIn(staged_, stagedFirstIds_, id);
    return segmentIn(segments_, firstIds_, id);
  }
  // The index covers every text.
  void followIndex();
  void addToIndex(TTextId id, std::uint64_t hash);

  TSegments segments_;
  std::vector<TTextId> firstIds_;  // of segments_, for the search
  TSegments staged_;
  std::vector<TTextId> stagedFirstIds_;
  std::size_t size_ = 0;
  unsigned offsetBits_ = 32;
  // Slots: id + 1 in the low 32 bits (0: free), the hash's high 32 above.
  TBigArray<std::uint64_t> index_;
  std::size_t indexed_ = 0;  // the ids below it are in the index
  std::uint64_t generation_ = 0;
};

}  // namespace contaparole
