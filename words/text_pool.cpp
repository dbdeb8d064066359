#include "text_pool.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <stdexcept>

namespace contaparole {

namespace {

constexpr std::size_t kFirstSlots = 1024;
// From this many texts in a table (in parts, in the part's own), a group's
// records are fetched ahead.
constexpr std::size_t kFetchRecordsFrom = std::size_t{1} << 17;
}  // namespace

TTextPool::TTextPool() { Clear(); }

TTextPool::TTextPool(unsigned offsetBits) : offsetBits_(offsetBits) {
  assert(offsetBits >= 1 && offsetBits <= 32);
  Clear();
}

// Expects: room for start `i`, and for the wraps it needs.
void TTextPool::writeStart(std::size_t i, std::uint64_t offset) {
  while (wraps_.size() < offset >> offsetBits_) wraps_.push_back(i);
  starts_.data()[i] = static_cast<std::uint32_t>(offset & ((std::uint64_t{1} << offsetBits_) - 1));
}

void TTextPool::Clear() {
  EndParts();
  ++generation_;
  arena_.reset();
  starts_.reset();
  starts_.push_back(0);
  wraps_.clear();
  tables_[0] = Table();
}

void TTextPool::Truncate(std::size_t size) {
  EndParts();
  assert(size <= Size());
  if (size == 0) {
    Clear();
    return;
  }
  ++generation_;
  starts_.setSize(size + 1);
  while (!wraps_.empty() && wraps_.back() > size) wraps_.pop_back();
  arena_.setSize(offsetOf(size));
  tables_[0] = Table();
  starts_.shrinkTo(starts_.size());
  arena_.shrinkTo(arena_.size() + kReadPast);  // the room read past the last text
}

TTextPool::Probe TTextPool::probeOf(std::string_view text, std::uint64_t hash) {
  // The home slot takes the bits below the top one; the key takes bits 8 to
  // 23, far below them.
  const std::uint64_t key = (hash >> 8 & 0xFFFF) << kOffsetBits |
                            std::uint64_t{std::min<std::size_t>(text.size(), kLongText)} << (kOffsetBits + 16);
  return {hash, key};
}

// sameText, lookUp and prefetchRecord are made inline in the counting loop:
// with the table in the cache, a call per word costs about what the look-up
// does, and the compiler would not inline them on its own.

// Whether the record at `record`, whose key matches, holds `text`.
[[gnu::always_inline]] inline bool TTextPool::sameText(std::uint64_t record, std::string_view text,
                                                       bool padded) const {
  const std::size_t n = text.size();
  const char* stored = arena_.data() + record + kShortHeader;
  if (n >= kLongText) {
    std::uint64_t length;
    std::memcpy(&length, stored, sizeof length);
    if (length != n) return false;
    stored += sizeof length;
  }
  if (n == 0) return true;
  // In parts, the old records of the two parts lie side by side, and the
  // bytes past one may be the copies of the next, which the other thread
  // counts: an old record is read to its end and no further.
  if (!padded || record < exactBelow_) return std::memcmp(stored, text.data(), n) == 0;
  // Both may be read up to 8 bytes past their end (the arena keeps more room
  // than that after its last record, and in parts after each region's), so
  // the bytes go 8 at a time.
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
[[gnu::always_inline]] inline bool TTextPool::sameShortText(std::uint64_t record, std::string_view text) const {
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
  const char* const stored = arena_.data() + record + kShortHeader;
  std::uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, stored, 8);
  std::memcpy(&a1, stored + 8, 8);
  std::memcpy(&b0, text.data(), 8);
  std::memcpy(&b1, text.data() + 8, 8);
  const auto& filled = kFilled[text.size()];
  return (((a0 ^ b0) & filled[0]) | ((a1 ^ b1) & filled[1])) == 0;
}

[[gnu::always_inline]] inline void TTextPool::addCopyAt(std::uint64_t record) {
  char* const at = arena_.data() + record;
  std::uint32_t copies;
  std::memcpy(&copies, at, sizeof copies);
  ++copies;
  std::memcpy(at, &copies, sizeof copies);
}

// The slot that holds `text`, or else the free slot where it would go.
[[gnu::always_inline]] inline std::size_t TTextPool::lookUp(const Table& t, std::string_view text,
                                                            const Probe& p, bool padded, bool& found) const {
  const std::size_t mask = t.cells.size() - 1;
  for (std::size_t i = home(t, p);; i = (i + 1) & mask) {
    const std::uint64_t s = t.cells[i];
    if (s == 0) {
      found = false;
      return i;
    }
    if ((s & ~kOffsetMask) == p.key && sameText((s & kOffsetMask) - 1, text, padded)) {
      found = true;
      return i;
    }
  }
}

// Fetches the record of the first slot whose key matches, most often the
// text itself, while the other look-ups of the group go on.
[[gnu::always_inline]] inline void TTextPool::prefetchRecord(const Table& t, const Probe& p) const {
  const std::size_t mask = t.cells.size() - 1;
  for (std::size_t i = home(t, p);; i = (i + 1) & mask) {
    const std::uint64_t s = t.cells[i];
    if (s == 0) return;
    if ((s & ~kOffsetMask) == p.key) {
      __builtin_prefetch(arena_.data() + (s & kOffsetMask) - 1);
      return;
    }
  }
}

TTextId TTextPool::idAt(std::uint64_t record) const {
  // The records lie in id order: the first id whose record does not begin
  // before `record`.
  std::size_t low = 0, high = Size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (offsetOf(mid) < record)
      low = mid + 1;
    else
      high = mid;
  }
  assert(low < Size() && offsetOf(low) == record);
  return static_cast<TTextId>(low);
}

// Fills `t` afresh with `size` slots from the records that
// forEachRecord(place) hands to place(record, text).  The slots keep too few
// bits of the hash to be moved, so a table is always filled from the
// records; the old one goes first.  By groups, fetching the home slots of a
// group ahead before placing it.
template <class ForEachRecord>
void TTextPool::fillTable(Table& t, std::size_t size, ForEachRecord forEachRecord) {
  if (size > t.cells.capacity()) t.cells.reset();
  t.cells.clear();
  t.cells.resize(size);
  t.texts = 0;
  t.shift = 64 - static_cast<unsigned>(std::countr_zero(size));
  const std::size_t mask = size - 1;
  Probe probes[kGroup];
  std::uint64_t records[kGroup];
  std::size_t inGroup = 0;
  const auto placeGroup = [&] {
    for (std::size_t k = 0; k < inGroup; ++k) {
      std::size_t i = home(t, probes[k]);
      while (t.cells[i] != 0) i = (i + 1) & mask;
      t.cells[i] = (records[k] + 1) | probes[k].key;
    }
    t.texts += inGroup;
    inGroup = 0;
  };
  forEachRecord([&](std::uint64_t record, const Probe& probe) {
    probes[inGroup] = probe;
    records[inGroup] = record;
    __builtin_prefetch(&t.cells[home(t, probe)], 1);
    if (++inGroup == kGroup) placeGroup();
  });
  placeGroup();
}

// The table size that keeps `texts` at most half full, from `size` on.
static std::size_t tableSize(std::size_t size, std::size_t texts) {
  size = std::max(size, kFirstSlots);
  while (texts * 2 > size) size *= 2;
  return size;
}

// Keeps the table at most half full after `more` additions.
void TTextPool::growTable(std::size_t more) {
  assert(!inParts_);
  Table& t = tables_[0];
  const std::size_t size = tableSize(t.cells.size(), Size() + more);
  if (size == t.cells.size()) return;
  fillTable(t, size, [&](auto place) {
    for (std::size_t id = 0; id < Size(); ++id) place(offsetOf(id), recordProbe(View(static_cast<TTextId>(id))));
  });
}

// As growTable for a part, on the part's own thread: its old texts, then the
// new ones in its region.
void TTextPool::growPart(unsigned part, std::size_t more) {
  Table& t = tables_[part];
  const Region& r = regions_[part];
  const std::size_t size = tableSize(t.cells.size(), t.texts + more);
  if (size == t.cells.size()) return;
  fillTable(t, size, [&](auto place) {
    for (std::size_t id = 0; id < textsBeforeParts_; ++id) {
      // Read to its end and no further, as sameText reads an old record.
      const std::string_view text = View(static_cast<TTextId>(id));
      const Probe p = probeOf(text, HashText(text, false));
      if (PartOf(p.hash) == part) place(offsetOf(id), p);
    }
    std::uint64_t record = r.base;
    for (std::size_t k = 0; k < r.texts; ++k) {
      const std::uint64_t end = r.base + starts_[r.startsBase + k];
      place(record, recordProbe(recordText(record, end - record)));
      record = end;
    }
  });
}

void TTextPool::ReleaseTable() {
  EndParts();
  tables_[0] = Table();
}

void TTextPool::Reserve(std::size_t texts, std::size_t bytes) {
  // The table grows with the texts that do arrive: sized for the most that
  // could, it would be written all over.
  starts_.reserve(starts_.size() + texts);
  arena_.reserve(arena_.size() + bytes + kShortHeader * texts + kReadPast);
}

void TTextPool::ClearCopies() noexcept {
  EndParts();
  for (TTextId id = 0; id < Size(); ++id) setCopies(id, 0);
}

void TTextPool::writeRecord(std::uint64_t record, std::string_view text, std::uint32_t copies) {
  const std::size_t n = text.size();
  char* const out = arena_.data() + record;
  std::memcpy(out, &copies, sizeof copies);
  std::size_t header = kShortHeader;
  if (n >= kLongText) {
    const std::uint64_t length = n;
    std::memcpy(out + kShortHeader, &length, sizeof length);
    header = kLongHeader;
  }
  if (n > 0) std::memcpy(out + header, text.data(), n);
}

// Stores a new text in the free `slot` of the whole table that lookUp found.
TTextId TTextPool::add(std::string_view text, const Probe& p, std::size_t slot, std::uint32_t copies) {
  if (Size() >= kNoText - 1) throw std::length_error("too many distinct texts");
  const std::size_t n = text.size();
  const std::size_t header = n >= kLongText ? kLongHeader : kShortHeader;
  const std::uint64_t record = arena_.size();
  if (record + header + n >= kOffsetMask) throw std::length_error("the distinct texts take too much room");
  // Room first: once the bytes are in, nothing may fail before their end is.
  starts_.reserveMore(1);
  const std::size_t wraps = static_cast<std::size_t>((record + header + n) >> offsetBits_);
  if (wraps > wraps_.capacity()) wraps_.reserve(std::max(wraps, 2 * wraps_.capacity()));
  arena_.reserveMore(header + n + kReadPast);
  writeRecord(record, text, copies);
  arena_.setSize(record + header + n);
  const auto id = static_cast<TTextId>(Size());
  writeStart(starts_.size(), arena_.size());
  starts_.setSize(starts_.size() + 1);
  tables_[0].cells[slot] = (record + 1) | p.key;
  ++tables_[0].texts;
  return id;
}

// Stores a new text, with one copy, in its part's region and the free `slot`
// of the part's table.  MakeRoom made the room.
void TTextPool::addToPart(unsigned part, std::string_view text, const Probe& p, std::size_t slot) {
  Region& r = regions_[part];
  const std::uint64_t record = r.end;
  r.end += (text.size() >= kLongText ? kLongHeader : kShortHeader) + text.size();
  assert(r.end + kReadPast <= r.limit && r.startsBase + r.texts < r.startsLimit);
  writeRecord(record, text, 1);
  starts_.data()[r.startsBase + r.texts++] = static_cast<std::uint32_t>(r.end - r.base);
  Table& t = tables_[part];
  t.cells[slot] = (record + 1) | p.key;
  ++t.texts;
}

TTextId TTextPool::Intern(std::string_view text) {
  EndParts();
  growTable(1);  // before the look-up, so that its free slot stays free
  const Probe p = probeOf(text, HashText(text, false));
  bool found;
  const std::size_t slot = lookUp(tables_[0], text, p, false, found);
  return found ? idAt((tables_[0].cells[slot] & kOffsetMask) - 1) : add(text, p, slot, 0);
}

namespace {

// The words of a group as countIn reads them.
struct TViewedWords {
  static constexpr bool kSixteenReadable = false;
  const std::string_view* texts;
  const std::uint64_t* hashes;
  bool padded;
  std::string_view Text(std::size_t i) const { return texts[i]; }
  std::uint64_t Hash(std::size_t i) const { return hashes[i]; }
};

struct TPlacedWords {
  // 16 bytes may be read from the start of each, and 8 past its end.
  static constexpr bool kSixteenReadable = true;
  static constexpr bool padded = true;
  const char* bytes;
  const TPlacedWord* words;
  std::string_view Text(std::size_t i) const { return {bytes + words[i].begin, words[i].size}; }
  std::uint64_t Hash(std::size_t i) const { return words[i].hash; }
};

}  // namespace

// Counts a group into table `part` (out of parts: the whole table).
template <class Words>
void TTextPool::countIn(unsigned part, const Words& words, std::size_t count) {
  const bool padded = words.padded;
  const Table& t = tables_[part];
  assert(2 * (t.texts + count) <= t.cells.size() && "the table grows before a group, never within it");
  // One pass, fetching ahead: the home slot of the word slotsAhead on, and
  // the record its slot names kRecordsAhead on, so that each word's memory
  // has come by its turn.  Records only where they are many: for fewer
  // texts, the records that count are in the cache, and fetching them made
  // the load of many repeated words over 10 % slower.  One pass over the
  // words instead of one per stage made that load about 10 % faster.  Where
  // records are fetched, a slot must have come before its record is asked
  // for, from memory rather than the cache: 8 words between them made the
  // Zipf file's load on one core about 8 % slower than three passes, 16 as
  // fast.
  const bool fetchRecords = t.texts >= kFetchRecordsFrom;
  constexpr std::size_t kRecordsAhead = 16;
  const std::size_t slotsAhead = fetchRecords ? 2 * kRecordsAhead : 16;
  const auto probe = [&](std::size_t i) {
    assert(words.Hash(i) == HashText(words.Text(i), padded));
    assert(!inParts_ || PartOf(words.Hash(i)) == part);
    return probeOf(words.Text(i), words.Hash(i));
  };
  for (std::size_t i = 0; i < std::min(slotsAhead, count); ++i) __builtin_prefetch(&t.cells[home(t, probe(i))]);
  if (fetchRecords)
    for (std::size_t i = 0; i < std::min(kRecordsAhead, count); ++i) prefetchRecord(t, probe(i));
  for (std::size_t i = 0; i < count; ++i) {
    if (i + slotsAhead < count) __builtin_prefetch(&t.cells[home(t, probe(i + slotsAhead))]);
    if (fetchRecords && i + kRecordsAhead < count) prefetchRecord(t, probe(i + kRecordsAhead));
    const std::string_view text = words.Text(i);
    const Probe p = probe(i);
    if constexpr (Words::kSixteenReadable) {
      // Most words: found in their home slot, compared 16 bytes at once.
      if (text.size() <= 16) {
        const std::uint64_t s = t.cells[home(t, p)];
        const std::uint64_t record = (s & kOffsetMask) - 1;
        if (s != 0 && (s & ~kOffsetMask) == p.key && record >= exactBelow_ && sameShortText(record, text)) {
          addCopyAt(record);
          continue;
        }
      }
    }
    bool found;
    const std::size_t slot = lookUp(t, text, p, padded, found);
    if (found) {
      addCopyAt((t.cells[slot] & kOffsetMask) - 1);
    } else if (inParts_) {
      addToPart(part, text, p, slot);
    } else {
      add(text, p, slot, 1);
    }
  }
}

void TTextPool::CountGroup(const std::string_view* texts, std::size_t count, bool padded) {
  assert(count <= kGroup);
  if (!inParts_) {
    growTable(count);  // no rebuild inside the group
    std::uint64_t hashes[kGroup];  // once each: countIn reads a word's hash up to three times
    for (std::size_t i = 0; i < count; ++i) hashes[i] = HashText(texts[i], padded);
    countIn(0, TViewedWords{texts, hashes, padded}, count);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t hash = HashText(texts[i], padded);
    const unsigned part = PartOf(hash);
    if (!MakeRoom(part, 1, texts[i].size())) {
      EndParts();
      CountGroup(texts + i, count - i, padded);
      return;
    }
    CountPart(part, texts + i, 1, padded, &hash);
  }
}

void TTextPool::CountPart(unsigned part, const std::string_view* texts, std::size_t count, bool padded,
                          const std::uint64_t* hashes) {
  assert(inParts_);
  growPart(part, count);
  countIn(part, TViewedWords{texts, hashes, padded}, count);
}

void TTextPool::CountPlaced(unsigned part, const char* bytes, const TPlacedWord* words, std::size_t count) {
  if (!inParts_) part = 0;
  for (std::size_t first = 0; first < count; first += kGroup) {
    const std::size_t inGroup = std::min(kGroup, count - first);
    if (inParts_)
      growPart(part, inGroup);
    else
      growTable(inGroup);  // no rebuild inside the group
    countIn(part, TPlacedWords{bytes, words + first}, inGroup);
  }
}

// Below this much room per part a file is counted on one thread.
constexpr std::uint64_t kLeastRegion = 64 << 10;

bool TTextPool::BeginParts() {
  if (inParts_) return true;
  // Part 0's region begins past the room kept after the last old record.
  const std::uint64_t base = arena_.size() + (Size() > 0 ? kReadPast : 0);
  const std::uint64_t room = arena_.capacity() > base ? arena_.capacity() - base : 0;
  const std::size_t startsBase = starts_.size();
  const std::size_t startsRoom = starts_.capacity() - startsBase;
  if (room < 2 * kLeastRegion || startsRoom < 2 * kGroup) return false;
  // What EndParts needs, so that it allocates nothing: the wraps up to the
  // end of the arena's room.
  const std::size_t wraps = static_cast<std::size_t>(arena_.capacity() >> offsetBits_);
  try {
    if (wraps > wraps_.capacity()) wraps_.reserve(wraps);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Part 1 begins on a huge page, where the arrays have them, so that each
  // part's last page is the only one it fills in part.
  const auto middle = [](std::uint64_t from, std::uint64_t to, std::uint64_t unit) {
    const std::uint64_t half = (from + to) / 2;
    const std::uint64_t aligned = half / unit * unit;
    return aligned > from ? aligned : half;
  };
  const std::uint64_t base1 = middle(base, arena_.capacity(), TBigArray<char>::kHugePage);
  const std::size_t startsBase1 = static_cast<std::size_t>(
      middle(startsBase, starts_.capacity(), TBigArray<std::uint32_t>::kHugePage / sizeof(std::uint32_t)));
  regions_[0] = {base, base, base1, startsBase, startsBase1, 0};
  regions_[1] = {base1, base1, arena_.capacity(), startsBase1, starts_.capacity(), 0};
  tables_[0] = Table();
  // Each part's table starts as a large array, so that growing it on the
  // part's own thread maps memory from the kernel and never calls malloc
  // (whose first call on a thread gives it an arena of its own).
  try {
    for (Table& t : tables_) t.cells.reserve(TBigArray<std::uint64_t>::kLarge / sizeof(std::uint64_t));
  } catch (const std::bad_alloc&) {
    tables_[0] = Table();
    tables_[1] = Table();
    return false;
  }
  // The tables are filled at their first look-up; they must be made large
  // enough for the old texts of their part.
  for (std::size_t id = 0; id < Size(); ++id)
    ++tables_[PartOf(HashText(View(static_cast<TTextId>(id)), false))].texts;
  textsBeforeParts_ = Size();
  exactBelow_ = arena_.size();
  inParts_ = true;
  return true;
}

bool TTextPool::MakeRoom(unsigned part, std::size_t texts, std::size_t bytes) {
  assert(inParts_);
  const Region& r = regions_[part];
  const std::uint64_t end = r.end + bytes + kLongHeader * std::uint64_t{texts};
  // Ends are kept from the region's base in 32 bits; slots hold 40.
  if (end + kReadPast > r.limit || end - r.base > UINT32_MAX || end >= kOffsetMask) return false;
  if (r.startsBase + r.texts + texts > r.startsLimit) return false;
  if (textsBeforeParts_ + regions_[0].texts + regions_[1].texts + texts >= kNoText - 1) return false;
  return true;
}

void TTextPool::EndParts() noexcept {
  if (!inParts_) return;
  inParts_ = false;
  exactBelow_ = 0;
  tables_[0] = Table();
  tables_[1] = Table();
  // Part 0's records move down over the gap, part 1's down after them, by
  // pieces that end on huge pages, whose old pages go back as soon as they
  // are copied, so the move holds little more memory than the records.  A
  // whole huge page goes back at once: giving back part of one splits it,
  // which made the copy about nine times slower.
  std::uint64_t to = arena_.size();
  for (const Region& r : regions_) {
    constexpr std::uint64_t kPiece = TBigArray<char>::kHugePage;
    for (std::uint64_t from = r.base; from < r.end && to != r.base;) {
      const std::uint64_t size = std::min(kPiece - from % kPiece, r.end - from);
      const std::uint64_t at = to + (from - r.base);
      std::memmove(arena_.data() + at, arena_.data() + from, size);
      arena_.releaseBetween(std::max(from, at + size), from + size);
      from += size;
    }
    // The starts, written over or after the ones they come from (BeginParts
    // reserved the wraps).
    const std::size_t at = starts_.size();
    for (std::size_t k = 0; k < r.texts; ++k) writeStart(at + k, to + starts_.data()[r.startsBase + k]);
    starts_.setSize(at + r.texts);
    to += r.end - r.base;
  }
  arena_.setSize(to);
  arena_.releaseSpare();
  starts_.releaseSpare();
  regions_[0] = regions_[1] = Region();
}

}  // namespace contaparole
