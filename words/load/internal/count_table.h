#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stop_token>
#include <string_view>
#include <utility>

#include "big_array.h"
#include "placed_word.h"
#include "text_hash.h"
#include "text_segment.h"

namespace contaparole {

// The words one worker counts: each distinct text once with its copies.
//
// Two open-addressing tables, at most three quarters full.  Most words are
// of one to eight letters, and no kept byte is zero, so such a word is the
// number its bytes make, padded with zeros: those go into short slots of 16
// bytes, laid out as a record (the copies, then the 8 bytes), so that
// finding and counting one touches one slot and compares one number.  Any
// other text goes into 8-byte slots (where its record lies, 16 bits of the
// hash and the length, 255 meaning longer) over an arena of records: the
// copies (4 bytes), the length (1 byte, or for a text of 255 bytes or more 8),
// then the bytes; a look-up reads the slot and then the record it names.
// Records of the first kind are a text segment's records as they lie.
//
// A text's home slot follows the top bits of its hash (multiplied into the
// table's size, which need not be a power of two), and a look-up goes on to
// the next slots without wrapping round: so the texts whose hashes share
// their top kPartBits bits, a part, lie in one run of slots of each table,
// and the workers' tables can be put together part by part, every part on a
// worker of its own.  A group's slots are fetched a few words ahead; growing
// builds the slots again from the texts.
// Costs: Count O(length) expected per word.  Memory per distinct text: 21 to
// 43 bytes when short; else its bytes, 5 (12 when long) in its record, and
// 11 to 22 in the slots; up to twice the slots while a table is small and
// fills mostly with new texts (grownHomes).
class TCountTable {
 public:
  static constexpr unsigned kPartBits = 8;
  static constexpr std::size_t kParts = std::size_t{1} << kPartBits;
  // How far past the end of a record's text a look-up may read: the arena
  // keeps this much room after its last record.
  static constexpr std::size_t kReadPast = 16;

  static unsigned PartOf(std::uint64_t hash) { return static_cast<unsigned>(hash >> (64 - kPartBits)); }

  // Counts words placed in `bytes`, with 16 readable bytes from the start of
  // each and 8 past its end, as a filter lists them.  `sign` +1 adds a copy
  // per word, -1 takes one back (for words counted past the end of the data;
  // a text left with none stays, with 0 copies).
  // Expects: no byte of a word is zero (a filter keeps letters only).
  void CountPlaced(const char* bytes, const TPlacedWord* words, std::size_t count, int sign = 1);
  // One text of any bytes.
  void CountText(std::string_view text, int sign = 1);

  // A table's growth goes on for a while once it is large: it watches
  // `stop` (which must outlive the counting) and throws TStopped when asked,
  // leaving the table fit only to be destroyed.
  void StopWith(const std::stop_token* stop) { stop_ = stop; }

  std::size_t Texts() const { return texts_; }
  std::size_t ShortTexts() const { return shortTexts_; }  // in short slots
  std::size_t TextsIn(unsigned part) const { return partTexts_[part]; }
  // The bytes of the records: more than their texts take.
  std::size_t RecordBytes() const { return arena_.size(); }

  // visit(std::string_view text, std::uint32_t copies, std::uint64_t hash)
  // for each text of `part`, in no particular order, with 16 bytes readable
  // from the start of the text and 8 past its end.  Other parts may be
  // visited at the same time on other threads: a visit only reads.
  template <class Visit>
  void ForEachTextIn(unsigned part, Visit&& visit) const;
  // visit(std::string_view text, std::uint32_t copies) for every text, in no
  // particular order, with 16 bytes readable from the start of the text and
  // 8 past its end.
  template <class Visit>
  void ForEachText(Visit&& visit) const;

  // Whether TakeRecords may be called: no text of 255 bytes or more.
  bool RecordsAreSegment() const { return longTexts_ == 0; }
  // Hands the records over as a segment's (text i the i-th to come, among
  // the texts not in short slots), calling visit(i, text, copies) for each
  // with 16 bytes readable from the start of the text.  The table is then
  // fit only for ForEachShortText and to be destroyed.
  // Expects: RecordsAreSegment(), Texts() > 0.
  // The segment goes into `segment` before the first visit.
  template <class Visit>
  void TakeRecords(std::unique_ptr<TTextSegment>& segment, unsigned offsetBits, Visit&& visit);
  // visit(std::string_view text, std::uint32_t copies) for each text in a
  // short slot, as ForEachText.
  template <class Visit>
  void ForEachShortText(Visit&& visit) const;

 private:
  static constexpr std::size_t kLongText = 255;
  static constexpr std::size_t kCopies = 4;
  static constexpr std::size_t kShortHeader = kCopies + 1;  // copies, length
  static constexpr std::size_t kLongHeader = kCopies + 8;   // copies, length
  static std::string_view RecordText(const char* record, std::size_t length) {
    return {record + (length >= kLongText ? kLongHeader : kShortHeader), length};
  }
  static std::uint32_t RecordCopies(const char* record) {
    std::uint32_t copies;
    std::memcpy(&copies, record, sizeof copies);
    return copies;
  }
  // A slot: the record's offset + 1 (0: free) in the low 40 bits, then 16
  // bits of the hash, then the length up to 255.
  static constexpr std::uint64_t kOffsetBits = 40;
  static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
  // Slots past the last home, at first, for the look-ups that go on from the
  // last homes without wrapping round; a run that reaches the end gets more.
  static constexpr std::size_t kSpill = 256;
  // A text of one to this many bytes, none of them zero, goes into a short slot.
  static constexpr std::size_t kShortText = 8;
  // Whether a text of n bytes has the length of a short one: 1 to kShortText.
  static bool shortLength(std::size_t n) { return n - 1 < kShortText; }
  // How many slots ahead a pass over the slots fetches records.
  static constexpr std::size_t kVisitAhead = 16;

  // A record of a short text: the copies, then the text's bytes as one
  // little-endian number, zero past the text; 0 marks a free slot.
  struct TShort {
    std::uint32_t copies;
    std::uint32_t low, high;  // the number, in two halves so that the slot needs no padding
    std::uint32_t spare;
    std::uint64_t Key() const { return std::uint64_t{high} << 32 | low; }
    void SetKey(std::uint64_t key) { low = static_cast<std::uint32_t>(key), high = static_cast<std::uint32_t>(key >> 32); }
    std::size_t Length() const { return 8 - static_cast<std::size_t>(__builtin_clzll(Key())) / 8; }
    // HashText of the text, from the number it already is.
    std::uint64_t Hash() const { return ShortTextHash(Key(), 0, Length()); }
    char* Record() { return reinterpret_cast<char*>(this); }
    // Followed by the next slot's bytes, or by the room kept past the last.
    std::string_view Text() const { return {reinterpret_cast<const char*>(this) + kCopies, Length()}; }
  };
  static_assert(sizeof(TShort) == 16 && offsetof(TShort, low) == kCopies);

  static std::uint64_t keyOf(std::size_t length, std::uint64_t hash) {
    // Bits 8 to 23 of the hash, far below those that choose the home.
    return (hash >> 8 & 0xFFFF) << kOffsetBits | std::uint64_t{length < kLongText ? length : kLongText}
                                                    << (kOffsetBits + 16);
  }
  static std::size_t homeIn(std::size_t homes, std::uint64_t hash) {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(hash >> 32) * homes) >> 32);
  }
  std::size_t home(std::uint64_t hash) const { return homeIn(homes_, hash); }
  char* recordAt(std::uint64_t slot) { return arena_.data() + (slot & kOffsetMask) - 1; }
  const char* recordAt(std::uint64_t slot) const { return arena_.data() + (slot & kOffsetMask) - 1; }
  static std::uint64_t lengthOf(const char* record, std::uint64_t slot) {
    const std::uint64_t length = slot >> (kOffsetBits + 16);
    if (length < kLongText) return length;
    std::uint64_t longLength;
    std::memcpy(&longLength, record + kCopies, sizeof longLength);
    return longLength;
  }
  template <class Visit>
  void forEachRecord(std::size_t from, std::size_t to, Visit&& visit) const;
  bool sameText(std::uint64_t slot, std::string_view text, bool padded) const;
  bool sameShortText(std::uint64_t slot, std::string_view text) const;
  // The slot that holds `text`, or else the free slot where it would go
  // (the end of the slots when none is free before it).
  std::size_t lookUp(std::string_view text, std::uint64_t hash, std::uint64_t key, bool padded, bool& found) const;
  void addText(std::string_view text, std::uint64_t hash, std::uint64_t key, int sign, std::size_t slot);
  void grow(std::size_t moreBytes);
  // The short slot of the text whose number and hash are these, or else the
  // free slot where it would go (the end when none is free before it).
  std::size_t lookUpShort(std::uint64_t number, std::uint64_t hash) const;
  void countShort(std::uint64_t number, std::uint64_t hash, int sign);
  void growShort();
  // The words and texts counted when a table last grew.
  struct TGrown {
    std::size_t words = 0, texts = 0;
  };
  // How many homes a table of `homes` grows to, noting when.
  std::size_t grownHomes(std::size_t homes, TGrown& last);
  void ready();
  static constexpr std::size_t kStopEvery = (std::size_t{1} << 16) - 1;
  void throwIfStopped() const;
  template <class T>
  void zeroed(TBigArray<T>& array, std::size_t n) const;
  template <class T>
  static void widenSpill(TBigArray<T>& slots, std::size_t homes);
  template <class T>
  static void resizeSlots(TBigArray<T>& slots, std::size_t n);
  // `ahead`: how many words on a word's slot is fetched, a power of two.
  template <int sign, std::size_t ahead, class Words>
  void countIn(const Words& words, std::size_t count);

  TBigArray<std::uint64_t> cells_;  // homes_ + at least kSpill slots ("slots" is a Qt macro)
  std::size_t homes_ = 0;
  std::size_t texts_ = 0;  // in both tables
  // shortHomes_ + at least kSpill, with room for one more past them, so that
  // 16 bytes may be read from any slot's text.
  TBigArray<TShort> shorts_;
  std::size_t shortHomes_ = 0;
  std::size_t shortTexts_ = 0;
  std::size_t longTexts_ = 0;  // of kLongText bytes or more
  std::size_t words_ = 0;      // counted, taken back or not
  TGrown grown_, shortGrown_;
  TBigArray<char> arena_;
  std::array<std::size_t, kParts> partTexts_{};
  const std::stop_token* stop_ = nullptr;
};

template <class Visit>
void TCountTable::ForEachTextIn(unsigned part, Visit&& visit) const {
  if (texts_ == 0) return;
  // The homes of the part, and on past them as long as a run of full slots
  // goes on: a text lies in the run of full slots from its home on.
  const auto homesOfPart = [&](std::size_t homes) {
    const std::size_t from = homeIn(homes, std::uint64_t{part} << (64 - kPartBits));
    const std::size_t to = part + 1 == kParts ? homes : homeIn(homes, std::uint64_t{part + 1} << (64 - kPartBits));
    return std::pair(from, to);
  };
  const auto [shortFrom, shortTo] = homesOfPart(shortHomes_);
  for (std::size_t i = shortFrom; i < shorts_.size() && (i < shortTo || shorts_[i].Key() != 0); ++i) {
    const TShort& slot = shorts_[i];
    if (slot.Key() == 0) continue;
    const std::uint64_t hash = slot.Hash();
    if (PartOf(hash) == part) visit(slot.Text(), slot.copies, hash);
  }
  const auto [from, to] = homesOfPart(homes_);
  forEachRecord(from, to, [&](std::string_view text, std::uint32_t copies) {
    const std::uint64_t hash = HashText(text, /*padded=*/true);
    if (PartOf(hash) == part) visit(text, copies, hash);
  });
}

// The texts of the records that slots [from, to) name, and of those past
// them for as long as a run of full slots goes on.
template <class Visit>
void TCountTable::forEachRecord(std::size_t from, std::size_t to, Visit&& visit) const {
  for (std::size_t i = from; i < cells_.size() && (i < to || cells_[i] != 0); ++i) {
    // The records lie in the order their texts came, not in the slots'
    // order: each is fetched a few slots ahead, so that their misses overlap.
    if (i + kVisitAhead < cells_.size() && cells_[i + kVisitAhead] != 0)
      __builtin_prefetch(recordAt(cells_[i + kVisitAhead]));
    const std::uint64_t slot = cells_[i];
    if (slot == 0) continue;
    const char* const record = recordAt(slot);
    // The arena keeps kReadPast bytes after its last record.
    visit(RecordText(record, static_cast<std::size_t>(lengthOf(record, slot))), RecordCopies(record));
  }
}

template <class Visit>
void TCountTable::ForEachShortText(Visit&& visit) const {
  for (const TShort& slot : shorts_)
    if (slot.Key() != 0) visit(slot.Text(), slot.copies);
}

template <class Visit>
void TCountTable::ForEachText(Visit&& visit) const {
  ForEachShortText(visit);
  forEachRecord(0, cells_.size(), visit);
}

template <class Visit>
void TCountTable::TakeRecords(std::unique_ptr<TTextSegment>& segment, unsigned offsetBits, Visit&& visit) {
  const char* const records = arena_.data();
  const std::size_t bytes = arena_.size();
  arena_.releaseSpare();
  segment = std::make_unique<TTextSegment>(
      0, TTextSegment::TRecords{std::move(arena_), kShortHeader, texts_ - shortTexts_}, offsetBits);
  std::size_t i = 0;
  for (std::size_t at = 0; at < bytes; ++i) {
    const char* const record = records + at;
    const std::size_t length = static_cast<unsigned char>(record[kCopies]);
    visit(i, std::string_view(record + kShortHeader, length), RecordCopies(record));
    at += kShortHeader + length;
    segment->AddRecordEnd(at);
  }
}

}  // namespace contaparole
