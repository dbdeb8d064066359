#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "big_array.h"

namespace contaparole {

using TTextId = std::uint32_t;

// No text has this id: what a look-up that finds nothing answers.
inline constexpr TTextId kNoText = UINT32_MAX;

// Keeps every distinct text once and hands out a small id for it, so a word
// loaded into two lists is stored once and the lists hold small entries.  It
// also counts the copies of each text that a load brings (CountGroup), beside
// the text itself, so that counting a word touches the memory that finding it
// already brought in.
//
// Invariant: one id per distinct text; ids are handed out 0, 1, 2, ... in the
// order the texts first arrive, and their records lie in that order in one
// arena.  A record is the text's copies (4 bytes), for a text of 255 bytes or
// more its length (8 bytes), then its bytes; starts_ tells where each record
// begins and, one past the last, where the arena ends: the low 32 bits of the
// offset, the higher ones told by wraps_, the ids where they go up by one
// (none until the texts pass 4 GiB).
// The look-up table is open addressing, at most half full, of 8-byte slots:
// where the record lies, 16 bits of the hash and the length (255: longer), so
// a look-up reads one slot and then the one record it names, and the two
// reads of a group of words are fetched ahead, stage by stage.  The table is
// built again from the records when it grows, so the old one is given back
// first and growing never holds two tables.
// Costs: Intern and CountGroup O(length) expected per text; Intern of a text
// already there adds O(log texts) to find its id.  Memory per distinct text:
// its bytes, 4 (12 when long) in the record, 4 in starts_, 16 to 32 in the
// table.  Texts are never freed one by one; Clear drops them all.
class TTextPool {
 public:
  TTextPool();
  // For tests: starts_ keeps `offsetBits` low bits of an offset instead of
  // 32, so that the higher bits are used on small texts too.
  explicit TTextPool(unsigned offsetBits);

  // The id of a well-formed UTF-8 text, adding it when new.
  TTextId Intern(std::string_view text);
  // The hash the table places a text by.  With `padded`, 8 readable bytes
  // after the end of the text.
  static std::uint64_t HashText(std::string_view text, bool padded);

  // Interns each text and adds one copy to it.  The look-ups of a group
  // overlap instead of waiting one after the other.
  // Expects: well-formed texts, at most kGroup of them; with `padded`, 8
  // readable bytes after the end of each; `hashes`, when given, their
  // HashText.
  static constexpr std::size_t kGroup = 128;
  void CountGroup(const std::string_view* texts, std::size_t count, bool padded = false,
                  const std::uint64_t* hashes = nullptr);
  void AddCopy(TTextId id) { setCopies(id, Copies(id) + 1); }
  std::uint32_t Copies(TTextId id) const {
    std::uint32_t copies;
    std::memcpy(&copies, arena_.data() + offsetOf(id), sizeof copies);
    return copies;
  }
  // Copies(id), setting them back to 0.
  std::uint32_t TakeCopies(TTextId id) {
    const std::uint32_t copies = Copies(id);
    if (copies != 0) setCopies(id, 0);
    return copies;
  }
  // Sets the copies of every text back to 0.  O(texts).
  void ClearCopies() noexcept;

  // Room for `texts` more texts of `bytes` bytes in all, so that storing
  // them needs no growth.  Only address space is taken up front.
  void Reserve(std::size_t texts, std::size_t bytes);

  // Gives the look-up table's memory back until the next look-up, which
  // builds it again from the records (O(texts)).  For a pool that will only
  // be read for a while: its lists need the texts, not the table.
  void ReleaseTable();

  std::string Text(TTextId id) const { return std::string(View(id)); }
  // The bytes of a text, valid until the next Intern, CountGroup or Clear.
  std::string_view View(TTextId id) const {
    const std::uint64_t at = offsetOf(id);
    const std::uint64_t size = offsetOf(id + 1) - at;
    const std::uint64_t header = size <= kShortHeader + kLongText - 1 ? kShortHeader : kLongHeader;
    return {arena_.data() + at + header, static_cast<std::size_t>(size - header)};
  }
  std::size_t Size() const { return starts_.size() - 1; }

  // Drops every text.
  // Expects: no list holds an id of this pool.
  void Clear();
  // Drops the texts from id `size` on (what a stopped load brought in) and
  // gives their memory back; the table is built again by the next look-up.
  // O(size) when the arrays move to smaller blocks.
  // Expects: size <= Size(); nothing holds an id from `size` on.
  void Truncate(std::size_t size);
  // Changes on every Clear and Truncate, so that whoever keeps something per
  // id can tell that the ids may now name other texts.
  std::uint64_t Generation() const { return generation_; }

 private:
  // A text this long or longer keeps its length in its record.
  static constexpr std::size_t kLongText = 255;
  static constexpr std::size_t kShortHeader = 4;   // copies
  static constexpr std::size_t kLongHeader = 12;   // copies, length
  // A slot: the record's offset + 1 (0: free) in the low 40 bits, then 16
  // bits of the hash, then the length up to 255.
  static constexpr std::uint64_t kOffsetBits = 40;
  static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;

  struct Probe {
    std::uint64_t hash;
    std::uint64_t key;  // the slot's bits above the offset
  };
  static Probe probeOf(std::string_view text, std::uint64_t hash);
  static Probe probeOf(std::string_view text) { return probeOf(text, HashText(text, false)); }
  std::size_t home(const Probe& p) const { return static_cast<std::size_t>(p.hash >> shift_); }
  bool sameText(std::uint64_t record, std::string_view text, bool padded) const;
  std::size_t lookUp(std::string_view text, const Probe& p, bool padded, bool& found) const;
  void prefetchRecord(const Probe& p) const;
  TTextId idAt(std::uint64_t record) const;
  TTextId add(std::string_view text, const Probe& p, std::size_t slot);
  void growTable(std::size_t more);
  void setCopies(TTextId id, std::uint32_t copies) {
    std::memcpy(arena_.data() + offsetOf(id), &copies, sizeof copies);
  }
  // Where record i begins; i == Size(): where the arena ends.
  std::uint64_t offsetOf(std::size_t i) const {
    if (wraps_.empty()) return starts_[i];
    const auto high = static_cast<std::uint64_t>(std::upper_bound(wraps_.begin(), wraps_.end(), i) - wraps_.begin());
    return high << offsetBits_ | starts_[i];
  }
  void pushStart(std::uint64_t offset);

  TBigArray<char> arena_;
  TBigArray<std::uint32_t> starts_;
  std::vector<std::size_t> wraps_;
  unsigned offsetBits_ = 32;
  TBigArray<std::uint64_t> slots_;
  unsigned shift_ = 64;  // 64 - log2(slots)
  std::uint64_t generation_ = 0;
};

}  // namespace contaparole
