#include "count_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <stdexcept>

#include "stopped.h"

namespace contaparole {

namespace {

constexpr std::size_t kFirstHomes = 4096;
constexpr std::size_t kFirstArena = 64 << 10;
// From this many texts, a group's records are fetched ahead too: below it
// they are in the cache already.
constexpr std::size_t kFetchRecordsFrom = std::size_t{1} << 17;
// From this many texts, slots are fetched further ahead: most look-ups then
// miss the caches.  Below it a word's slot is mostly there already, and
// fetching far ahead costs more than it saves.
constexpr std::size_t kFetchFarFrom = std::size_t{1} << 18;

// The words of a group as countIn reads them.
struct TPlacedWords {
  static constexpr bool kSixteenReadable = true;
  // A filter keeps letters only: no byte of a word is zero.
  static constexpr bool kNoZeroByte = true;
  static constexpr bool padded = true;
  const char* bytes;
  const TPlacedWord* words;
  std::string_view Text(std::size_t i) const { return {bytes + words[i].begin, words[i].size}; }
  std::uint64_t Hash(std::size_t i) const { return words[i].hash; }
};

struct TOneText {
  static constexpr bool kSixteenReadable = false;
  static constexpr bool kNoZeroByte = false;
  static constexpr bool padded = false;
  std::string_view text;
  std::uint64_t hash;
  std::string_view Text(std::size_t) const { return text; }
  std::uint64_t Hash(std::size_t) const { return hash; }
};

// Whether one of the low n bytes of v is zero (the bytes above are set
// first, so that only those count).
[[gnu::always_inline]] inline bool hasZeroByte(std::uint64_t v, std::size_t n) {
  v |= ~kLowBytes[n];
  return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
}

// Up to this many homes, a table that fills mostly with new texts grows four
// times over: a file of mostly distinct words, whose table will grow on.
// Growing costs a pass over the texts; past this size, memory weighs more.
constexpr std::size_t kQuickGrowthTo = std::size_t{1} << 20;

// Whether `texts` would fill more of `homes` than a table may hold: three
// quarters.  Large tables cost fresh pages, which on this kind of machine
// cost more than the longer runs of a fuller table.
inline bool tooFull(std::size_t texts, std::size_t homes) { return 4 * texts > 3 * homes; }

// A copy more, or one less (never below none).
[[gnu::always_inline]] inline void countAt(char* record, int sign) {
  std::uint32_t copies;
  std::memcpy(&copies, record, sizeof copies);
  copies = sign > 0 ? copies + 1 : copies - (copies > 0);
  std::memcpy(record, &copies, sizeof copies);
}

}  // namespace

void TCountTable::throwIfStopped() const {
  if (stop_ && stop_->stop_requested()) throw TStopped();
}

// A fresh array of n zeros, with room for one more value, written a slice at
// a time: first writes to fresh pages are slow, and a large table's take
// long enough to watch the stop.
template <class T>
void TCountTable::zeroed(TBigArray<T>& array, std::size_t n) const {
  constexpr std::size_t kSlice = std::size_t{16} << 20;
  array.reset();
  array.reserve(n + 1);
  auto* const bytes = reinterpret_cast<unsigned char*>(array.data());
  for (std::size_t at = 0; at < n * sizeof(T); at += kSlice) {
    throwIfStopped();
    std::memset(bytes + at, 0, std::min(kSlice, n * sizeof(T) - at));
  }
  array.setSize(n);
}

// n slots, new ones zero, with room for one more.
template <class T>
void TCountTable::resizeSlots(TBigArray<T>& slots, std::size_t n) {
  slots.reserve(n + 1);
  slots.resize(n);
}

void TCountTable::ready() {
  if (homes_ != 0) return;
  // Written as they are taken: a page read first as zeros and then written
  // costs every worker a flush of its address translations.
  resizeSlots(cells_, kFirstHomes + kSpill);
  homes_ = kFirstHomes;
  arena_.reserve(kFirstArena);
  resizeSlots(shorts_, kFirstHomes + kSpill);
  shortHomes_ = kFirstHomes;
}

[[gnu::always_inline]] inline std::size_t TCountTable::lookUpShort(std::uint64_t number, std::uint64_t hash) const {
  std::size_t i = homeIn(shortHomes_, hash);
  while (i < shorts_.size()) {
    const std::uint64_t key = shorts_[i].Key();
    if (key == number || key == 0) return i;
    ++i;
  }
  return i;
}

std::size_t TCountTable::grownHomes(std::size_t homes, TGrown& last) {
  const bool mostlyNew = 2 * (texts_ - last.texts) > words_ - last.words;
  last = {words_, texts_};
  return mostlyNew && 4 * homes <= kQuickGrowthTo ? 4 * homes : 2 * homes;
}

// More homes, the slots placed afresh by their texts' hashes.
void TCountTable::growShort() {
  throwIfStopped();
  TBigArray<TShort> old;
  old.swap(shorts_);
  const std::size_t homes = grownHomes(shortHomes_, shortGrown_);
  zeroed(shorts_, homes + kSpill);
  shortHomes_ = homes;
  for (std::size_t at = 0; at < old.size(); ++at) {
    if ((at & kStopEvery) == kStopEvery) throwIfStopped();
    TShort& s = old[at];
    if (s.Key() == 0) continue;
    std::size_t i = homeIn(homes, s.Hash());
    while (i < shorts_.size() && shorts_[i].Key() != 0) ++i;
    if (i == shorts_.size()) widenSpill(shorts_, homes);
    shorts_[i] = s;
  }
}

// More slots past the last home, for a run of full slots that reached the
// end: twice as many.  Homes do not move, so neither does any text.  Texts
// whose hashes share their top bits make such runs however many homes there
// are: doubling those would only cost memory.
template <class T>
void TCountTable::widenSpill(TBigArray<T>& slots, std::size_t homes) {
  resizeSlots(slots, slots.size() + (slots.size() - homes));
}

void TCountTable::countShort(std::uint64_t number, std::uint64_t hash, int sign) {
  std::size_t slot = lookUpShort(number, hash);
  if (slot < shorts_.size() && shorts_[slot].Key() == number) {
    countAt(shorts_[slot].Record(), sign);
    return;
  }
  if (tooFull(shortTexts_ + 1, shortHomes_)) {
    growShort();
    slot = lookUpShort(number, hash);
  }
  if (slot == shorts_.size()) widenSpill(shorts_, shortHomes_);
  TShort& s = shorts_[slot];
  s.copies = sign > 0 ? 1 : 0;
  s.SetKey(number);
  ++shortTexts_;
  ++texts_;
  ++partTexts_[PartOf(hash)];
}

// Whether the record of `slot`, whose key matches, holds `text`.
[[gnu::always_inline]] inline bool TCountTable::sameText(std::uint64_t slot, std::string_view text,
                                                         bool padded) const {
  const std::size_t n = text.size();
  const char* const record = recordAt(slot);
  const char* stored = record + kShortHeader;
  if (n >= kLongText) {
    std::uint64_t length;
    std::memcpy(&length, record + kCopies, sizeof length);
    if (length != n) return false;
    stored = record + kLongHeader;
  }
  if (n == 0) return true;
  if (!padded) return std::memcmp(stored, text.data(), n) == 0;
  // Both may be read up to 8 bytes past their end (the arena keeps more room
  // than that after its last record), so the bytes go 8 at a time.
  for (std::size_t at = 0;; at += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, stored + at, 8);
    std::memcpy(&b, text.data() + at, 8);
    if (n - at <= 8) return ((a ^ b) << (8 * (8 - (n - at)))) == 0;
    if (a != b) return false;
  }
}

// sameText for a text of at most 16 bytes, 16 of which may be read from its
// start, in a record read past its end: no branch on its length.
[[gnu::always_inline]] inline bool TCountTable::sameShortText(std::uint64_t slot, std::string_view text) const {
  // The low bytes of each half that a text of n bytes fills.
  static constexpr auto kFilled = [] {
    std::array<std::array<std::uint64_t, 2>, 17> filled{};
    for (std::size_t n = 0; n <= 16; ++n)
      for (std::size_t half = 0; half < 2; ++half) {
        const std::size_t bytes = std::clamp<std::size_t>(n, 8 * half, 8 * half + 8) - 8 * half;
        filled[n][half] = bytes == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;
      }
    return filled;
  }();
  assert(text.size() <= 16);
  const char* const stored = recordAt(slot) + kShortHeader;
  std::uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, stored, 8);
  std::memcpy(&a1, stored + 8, 8);
  std::memcpy(&b0, text.data(), 8);
  std::memcpy(&b1, text.data() + 8, 8);
  const auto& filled = kFilled[text.size()];
  return (((a0 ^ b0) & filled[0]) | ((a1 ^ b1) & filled[1])) == 0;
}

[[gnu::always_inline]] inline std::size_t TCountTable::lookUp(std::string_view text, std::uint64_t hash,
                                                              std::uint64_t key, bool padded, bool& found) const {
  for (std::size_t i = home(hash); i < cells_.size(); ++i) {
    const std::uint64_t s = cells_[i];
    if (s == 0) {
      found = false;
      return i;
    }
    if ((s & ~kOffsetMask) == key && sameText(s, text, padded)) {
      found = true;
      return i;
    }
  }
  found = false;
  return cells_.size();
}

// More homes, the slots filled afresh from the records (they keep too few
// bits of the hash to be moved); and room for `moreBytes` in the arena.
// Doubling keeps the table between three eighths and three quarters full
// (after a fourfold growth, from three sixteenths), and touches fewer fresh
// pages in all than smaller steps would: on this kind of machine those cost
// more than the room.
void TCountTable::grow(std::size_t moreBytes) {
  if (tooFull(texts_ - shortTexts_ + 1, homes_)) {
    throwIfStopped();
    TBigArray<std::uint64_t> old;
    old.swap(cells_);
    const std::size_t homes = grownHomes(homes_, grown_);
    zeroed(cells_, homes + kSpill);
    homes_ = homes;
    for (std::size_t at = 0; at < old.size(); ++at) {
      if ((at & kStopEvery) == kStopEvery) throwIfStopped();
      // The records lie in the order their texts came: each fetched a few
      // slots ahead, so that their misses overlap.
      if (at + kVisitAhead < old.size() && old[at + kVisitAhead] != 0)
        __builtin_prefetch(recordAt(old[at + kVisitAhead]));
      const std::uint64_t s = old[at];
      if (s == 0) continue;
      const char* const record = recordAt(s);
      const std::string_view text = RecordText(record, static_cast<std::size_t>(lengthOf(record, s)));
      std::size_t i = home(HashText(text, true));
      while (i < cells_.size() && cells_[i] != 0) ++i;
      if (i == cells_.size()) widenSpill(cells_, homes);
      cells_[i] = s;
    }
  }
  if (arena_.size() + moreBytes + kReadPast > arena_.capacity())
    arena_.reserve(std::max(arena_.size() + moreBytes + kReadPast, 2 * arena_.capacity()));
}

// Stores a new text in `slot`, the free slot where lookUp found it would go,
// looking for it anew when the slots grew.
void TCountTable::addText(std::string_view text, std::uint64_t hash, std::uint64_t key, int sign, std::size_t slot) {
  const std::size_t n = text.size();
  const std::size_t header = n >= kLongText ? kLongHeader : kShortHeader;
  if (tooFull(texts_ - shortTexts_ + 1, homes_) || arena_.size() + header + n + kReadPast > arena_.capacity()) {
    const std::size_t homes = homes_;
    grow(header + n);
    bool found;
    if (homes_ != homes) slot = lookUp(text, hash, key, false, found);
  }
  if (slot == cells_.size()) widenSpill(cells_, homes_);
  const std::uint64_t record = arena_.size();
  if (record + header + n >= kOffsetMask) throw std::length_error("the distinct texts take too much room");
  char* const out = arena_.data() + record;
  const std::uint32_t copies = sign > 0 ? 1 : 0;
  std::memcpy(out, &copies, sizeof copies);
  if (n >= kLongText) {
    const std::uint64_t length = n;
    std::memcpy(out + kCopies, &length, sizeof length);
    ++longTexts_;
  } else {
    out[kCopies] = static_cast<char>(n);
  }
  if (n > 0) std::memcpy(out + header, text.data(), n);
  arena_.setSize(static_cast<std::size_t>(record + header + n));
  cells_[slot] = (record + 1) | key;
  ++texts_;
  ++partTexts_[PartOf(hash)];
}

template <int sign, std::size_t ahead, class Words>
void TCountTable::countIn(const Words& words, std::size_t count) {
  ready();
  words_ += count;
  // The number a short text makes: its bytes, zero past them.
  const auto numberOf = [&](std::string_view text) {
    if constexpr (Words::kSixteenReadable) {
      std::uint64_t v;
      std::memcpy(&v, text.data(), 8);
      return v & kLowBytes[text.size()];
    } else {
      std::uint64_t v = 0;
      std::memcpy(&v, text.data(), text.size());
      return v;
    }
  };
  const bool padded = words.padded;
  // One pass, fetching ahead the home slot of the word `ahead` on (and, in
  // a large table, the record its slot names kRecordsAhead on), so that
  // each word's memory has come by its turn.
  constexpr std::size_t kRecordsAhead = 8;
  const bool fetchRecords = texts_ - shortTexts_ >= kFetchRecordsFrom;
  // Each word's home, worked out once when it is fetched, in the short table
  // or the other by its length; the quick looks take it again (a word on
  // the short path has the length of a short one).  A growth in between
  // leaves it stale, which only costs the quick look its hit: a slot counts
  // a word only when it holds the word's text, and the slots only grow.
  static_assert(std::has_single_bit(ahead));
  std::size_t homes[ahead];
  const auto fetchSlot = [&](std::size_t i) {
    const bool isShort = shortLength(words.Text(i).size());
    const std::size_t at = homeIn(isShort ? shortHomes_ : homes_, words.Hash(i));
    homes[i % ahead] = at;
    if (isShort)
      __builtin_prefetch(&shorts_[at]);
    else
      __builtin_prefetch(&cells_[at]);
  };
  for (std::size_t i = 0; i < std::min(ahead, count); ++i) fetchSlot(i);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t itsHome = homes[i % ahead];
    if (i + ahead < count) fetchSlot(i + ahead);
    if (fetchRecords && i + kRecordsAhead < count && !shortLength(words.Text(i + kRecordsAhead).size())) {
      const std::uint64_t s = cells_[home(words.Hash(i + kRecordsAhead))];
      if (s != 0) __builtin_prefetch(recordAt(s));
    }
    const std::string_view text = words.Text(i);
    const std::uint64_t hash = words.Hash(i);
    assert(hash == HashText(text, padded));
    const bool fits = shortLength(text.size());
    const std::uint64_t number = fits ? numberOf(text) : 0;
    const bool inShort = Words::kNoZeroByte ? fits : number != 0 && !hasZeroByte(number, text.size());
    assert(inShort == (number != 0 && !hasZeroByte(number, text.size())));
    if (inShort) {
      // Most words: found in their home slot, one number compared.
      TShort* const at = &shorts_[itsHome];
      // The home slot or the next, chosen by an index: a select of two
      // pointers becomes a branch, mispredicted on a fifth of real text's words.
      TShort* const found = at + (at[0].Key() != number);
      if (found->Key() == number) {
        countAt(found->Record(), sign);
        continue;
      }
      countShort(number, hash, sign);
      continue;
    }
    const std::uint64_t key = keyOf(text.size(), hash);
    if constexpr (Words::kSixteenReadable) {
      // Most words: found in their home slot or the next, compared 16 bytes
      // at once.
      if (text.size() <= 16) {
        const std::size_t at = itsHome;
        const std::uint64_t first = cells_[at];
        const std::uint64_t s = cells_[at + ((first & ~kOffsetMask) != key)];
        if ((s & ~kOffsetMask) == key && s != 0 && sameShortText(s, text)) {
          countAt(recordAt(s), sign);
          continue;
        }
      }
    }
    bool found;
    const std::size_t slot = lookUp(text, hash, key, padded, found);
    if (found)
      countAt(recordAt(cells_[slot]), sign);
    else
      addText(text, hash, key, sign, slot);
  }
}

void TCountTable::CountPlaced(const char* bytes, const TPlacedWord* words, std::size_t count, int sign) {
  // The sign and the distance as constants: the hot loop then tests neither.
  const TPlacedWords placed{bytes, words};
  const bool far = texts_ >= kFetchFarFrom;
  if (sign > 0)
    far ? countIn<+1, 16>(placed, count) : countIn<+1, 4>(placed, count);
  else
    far ? countIn<-1, 16>(placed, count) : countIn<-1, 4>(placed, count);
}

void TCountTable::CountText(std::string_view text, int sign) {
  if (sign > 0)
    countIn<+1, 1>(TOneText{text, HashText(text, false)}, 1);
  else
    countIn<-1, 1>(TOneText{text, HashText(text, false)}, 1);
}

}  // namespace contaparole
