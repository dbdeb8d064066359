#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "big_array.h"
#include "placed_word.h"
#include "text_hash.h"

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
// order the texts are added (in parts, below, when the parts end), and their
// records lie in that order in one arena.  A record is the text's copies (4
// bytes), for a text of 255 bytes or more its length (8 bytes), then its
// bytes; starts_ tells where each record begins and, one past the last, where
// the arena ends: the low 32 bits of the offset, the higher ones told by
// wraps_, the ids where they go up by one (none until the texts pass 4 GiB).
// The look-up table (in parts, one per part) is open addressing, at most half
// full, of 8-byte slots: where the record lies, 16 bits of the hash and the
// length (255: longer), so a look-up reads one slot and then the one record
// it names, and both reads are fetched a few words ahead (the records only
// in a large table).  The table is built again from the records when it
// grows, so the old one is given back first and growing never holds two
// tables.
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
  // The hash the table places a text by (text_hash.h).
  static std::uint64_t HashText(std::string_view text, bool padded) {
    return contaparole::HashText(text, padded);
  }

  // Interns each text and adds one copy to it.  The look-ups of a group
  // overlap instead of waiting one after the other.  In parts (below), each
  // text goes to its part, and the parts end where one has no room left.
  // Expects: well-formed texts, at most kGroup of them; with `padded`, 8
  // readable bytes after the end of each.  The table grows, where it must,
  // between groups, and each group starts fetching ahead afresh.
  static constexpr std::size_t kGroup = 256;
  void CountGroup(const std::string_view* texts, std::size_t count, bool padded = false);

  // Counting on two threads.  In parts, the texts are split in two by the
  // top bit of their hash (PartOf), and each part has a look-up table and a
  // region of the arena of its own, so that CountPart(0, ...) and
  // CountPart(1, ...) may run at the same time on two threads.  New texts
  // get no id until EndParts, which moves the regions' records after the old
  // ones (part 0's first) and hands out their ids; Size() and the old ids
  // stay as they were meanwhile.  Intern, Truncate, Clear, ClearCopies and
  // ReleaseTable end the parts first.
  // BeginParts: false, staying as it was, when the arena has no reserved room
  // to share out (a file of unknown size).
  bool BeginParts();
  bool InParts() const { return inParts_; }
  static unsigned PartOf(std::uint64_t hash) { return static_cast<unsigned>(hash >> 63); }
  // Whether `part` has room for `texts` more texts of `bytes` bytes in all,
  // so that CountPart stores them without growing the arena; when not, the
  // parts must end.  Not while a part is being counted.
  bool MakeRoom(unsigned part, std::size_t texts, std::size_t bytes);
  // CountGroup within one part.  It allocates nothing but the part's table
  // when it grows, straight from the kernel (never malloc).  Expects: in
  // parts; every text of `part`; room made for the new ones.
  void CountPart(unsigned part, const std::string_view* texts, std::size_t count, bool padded,
                 const std::uint64_t* hashes);
  // Counts words placed in `bytes`, with 16 readable bytes from the start
  // of each and 8 past its end, as a filter lists them: read in place, in
  // groups of kGroup.  In parts as CountPart into `part`; out of parts into
  // the whole table.
  void CountPlaced(unsigned part, const char* bytes, const TPlacedWord* words, std::size_t count);
  // Out of parts, new texts in.  O(new texts) and a copy of part 1's bytes;
  // allocates nothing.
  void EndParts() noexcept;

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
  // 16 bytes from its start may be read (the arena keeps that room past its
  // last record), unless another thread meanwhile writes the copies of the
  // records that follow it.
  std::string_view View(TTextId id) const {
    const std::uint64_t at = offsetOf(id);
    return recordText(at, offsetOf(id + 1) - at);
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
  // How far past the end of a record's text a look-up may read: the arena
  // keeps this much room after its last record, and in parts after each
  // region's last.  16, so that a short text is compared 16 bytes at once.
  static constexpr std::size_t kReadPast = 16;
  // A slot: the record's offset + 1 (0: free) in the low 40 bits, then 16
  // bits of the hash, then the length up to 255.
  static constexpr std::uint64_t kOffsetBits = 40;
  static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;

  struct Probe {
    std::uint64_t hash;
    std::uint64_t key;  // the slot's bits above the offset
  };
  // Open addressing, at most half full.
  struct alignas(128) Table {  // apart from the other part's, which another thread writes
    TBigArray<std::uint64_t> cells;  // the slots ("slots" is a Qt macro)
    unsigned shift = 64;    // 64 - log2(cells)
    std::size_t texts = 0;  // how many it places
  };
  // Where a part's new texts go while in parts: records from `base` on in the
  // arena, and where each ends (from base, 32 bits) from `startsBase` on in
  // starts_, both up to their limits.
  struct alignas(128) Region {
    std::uint64_t base = 0, end = 0, limit = 0;
    std::size_t startsBase = 0, startsLimit = 0, texts = 0;
  };
  static Probe probeOf(std::string_view text, std::uint64_t hash);
  // The probe of a record's text: the room the arena keeps past its records
  // lets its last bytes be read 8 at once, with no call to copy them.  Not
  // for an old record in parts, whose next bytes the other part may write.
  static Probe recordProbe(std::string_view text) { return probeOf(text, HashText(text, true)); }
  // The home slot takes the hash's bits below the top one, which PartOf takes.
  static std::size_t home(const Table& t, const Probe& p) {
    return static_cast<std::size_t>((p.hash << 1) >> t.shift);
  }
  bool sameText(std::uint64_t record, std::string_view text, bool padded) const;
  bool sameShortText(std::uint64_t record, std::string_view text) const;
  void addCopyAt(std::uint64_t record);
  std::size_t lookUp(const Table& t, std::string_view text, const Probe& p, bool padded, bool& found) const;
  void prefetchRecord(const Table& t, const Probe& p) const;
  TTextId idAt(std::uint64_t record) const;
  void writeRecord(std::uint64_t record, std::string_view text, std::uint32_t copies);
  TTextId add(std::string_view text, const Probe& p, std::size_t slot, std::uint32_t copies);
  void addToPart(unsigned part, std::string_view text, const Probe& p, std::size_t slot);
  // Words: Text(i) and Hash(i) for i < count, and whether they are padded.
  template <class Words>
  void countIn(unsigned part, const Words& words, std::size_t count);
  void growTable(std::size_t more);
  void growPart(unsigned part, std::size_t more);
  template <class ForEachRecord>
  void fillTable(Table& t, std::size_t size, ForEachRecord forEachRecord);
  std::string_view recordText(std::uint64_t record, std::uint64_t size) const {
    const std::uint64_t header = size <= kShortHeader + kLongText - 1 ? kShortHeader : kLongHeader;
    return {arena_.data() + record + header, static_cast<std::size_t>(size - header)};
  }
  void setCopies(TTextId id, std::uint32_t copies) {
    std::memcpy(arena_.data() + offsetOf(id), &copies, sizeof copies);
  }
  // Where record i begins; i == Size(): where the arena ends.
  std::uint64_t offsetOf(std::size_t i) const {
    if (wraps_.empty()) return starts_[i];
    const auto high = static_cast<std::uint64_t>(std::upper_bound(wraps_.begin(), wraps_.end(), i) - wraps_.begin());
    return high << offsetBits_ | starts_[i];
  }
  // starts_[i] for a record that begins (or the arena ends) at `offset`.
  void writeStart(std::size_t i, std::uint64_t offset);

  TBigArray<char> arena_;
  TBigArray<std::uint32_t> starts_;
  std::vector<std::size_t> wraps_;
  unsigned offsetBits_ = 32;
  Table tables_[2];  // out of parts only the first, for every text
  Region regions_[2];
  bool inParts_ = false;
  std::size_t textsBeforeParts_ = 0;
  std::uint64_t exactBelow_ = 0;  // in parts, where the old records end
  std::uint64_t generation_ = 0;
};

}  // namespace contaparole
