#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "big_array.h"

namespace contaparole {

using TTextId = std::uint32_t;

// No text has this id: what a look-up that finds nothing answers.
inline constexpr TTextId kNoText = UINT32_MAX;

// Keeps every distinct text once and hands out a small id for it, so a word
// loaded into two lists is stored once and the lists hold small entries.
// Invariant: one id per distinct text; ids are handed out 0, 1, 2, ... in the
// order the texts first arrive, and the texts lie in that order in one arena.
// The look-up table is open addressing, at most half full; a slot holds the
// first 8 bytes of its text, its length and 24 bits of its hash, so a word of
// up to 8 bytes is settled inside the slot and a longer one reads its text
// only when those all match.  The table grows by rehashing the slots alone.
// A plain interner: the count entries built over its texts are item_text's.
// Costs: Intern O(length) expected; Text O(length).  Texts are never freed
// one by one; Clear drops them all.
class TTextPool {
 public:
  TTextPool();

  // The id of a well-formed UTF-8 text, adding it when new.
  TTextId Intern(std::string_view text);
  // Intern for many texts at once, fetching their slots ahead so that the
  // look-ups overlap instead of waiting one after the other.
  // Expects: well-formed texts, at most kGroup of them (they fill a fixed
  // array); with `padded`, 8 readable bytes after the end of each.
  static constexpr std::size_t kGroup = 32;
  void InternGroup(const std::string_view* texts, std::size_t count, TTextId* ids,
                   bool padded = false);

  // Room for `texts` more texts of `bytes` bytes in all, so that storing
  // them needs no growth.  Only address space is taken up front.
  void Reserve(std::size_t texts, std::size_t bytes);

  // Gives the look-up table's memory back until the next Intern, which
  // builds it again from the texts (O(texts)).  For a pool that will only be
  // read for a while: its lists need the texts, not the table.
  void ReleaseTable();

  std::string Text(TTextId id) const { return std::string(View(id)); }
  // The bytes of a text, valid until the next Intern or Clear.
  std::string_view View(TTextId id) const {
    return {arena_.data() + starts_[id], static_cast<std::size_t>(starts_[id + 1] - starts_[id])};
  }
  std::size_t Size() const { return starts_.size() - 1; }


  // Drops every text.
  // Expects: no list holds an id of this pool.
  void Clear();
  // Drops the texts from id `size` on (what a stopped load brought in) and
  // gives their memory back; the table is built again by the next Intern.
  // O(size) when the arrays move to smaller blocks.
  // Expects: size <= Size(); nothing holds an id from `size` on.
  void Truncate(std::size_t size);
  // Changes on every Clear and Truncate, so that whoever keeps something per
  // id can tell that the ids may now name other texts.
  std::uint64_t Generation() const { return generation_; }

 private:
  struct Slot {
    std::uint64_t head;  // the first 8 bytes, zero-padded
    std::uint32_t id1;   // id + 1; 0 marks a free slot
    std::uint32_t tag;   // top 24 bits of the hash, then the length (255: longer)
  };
  struct Probe {
    std::uint64_t head;
    std::uint64_t hash;
    std::uint32_t tag;
  };
  static Probe probeOf(std::string_view text, bool padded);
  std::size_t home(const Probe& p) const { return static_cast<std::size_t>(p.hash >> shift_); }
  bool sameText(TTextId id, std::string_view text, bool padded) const;
  TTextId find(std::string_view text, const Probe& p, bool padded) const;
  TTextId add(std::string_view text, const Probe& p);
  void growTable(std::size_t more);
  void place(const Slot& slot, std::uint64_t hash);

  // Text id is arena_[starts_[id], starts_[id + 1]).
  TBigArray<char> arena_;
  TBigArray<std::uint64_t> starts_;
  TBigArray<Slot> slots_;
  unsigned shift_ = 64;  // 64 - log2(slots)
  std::uint64_t generation_ = 0;
};

}  // namespace contaparole
