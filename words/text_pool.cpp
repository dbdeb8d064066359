#include "text_pool.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <stdexcept>

namespace contaparole {

namespace {

constexpr std::size_t kFirstSlots = 1024;
constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;

// Up to 8 bytes as a little-endian number, zero-padded.  With `padded` the
// bytes past n may be read (and are masked off).
std::uint64_t load8(const char* p, std::size_t n, bool padded) {
  std::uint64_t v = 0;
  if (n >= 8 || padded) {
    std::memcpy(&v, p, 8);
    if (n < 8) v &= (std::uint64_t{1} << (8 * n)) - 1;
  } else if (n > 0) {
    std::memcpy(&v, p, n);
  }
  return v;
}

}  // namespace

TTextPool::TTextPool() { Clear(); }

TTextPool::TTextPool(unsigned offsetBits) : offsetBits_(offsetBits) {
  assert(offsetBits >= 1 && offsetBits <= 32);
  Clear();
}

// Expects: room for one more start, and for the wraps it needs.
void TTextPool::pushStart(std::uint64_t offset) {
  while (wraps_.size() < offset >> offsetBits_) wraps_.push_back(starts_.size());
  starts_.push_back(static_cast<std::uint32_t>(offset & ((std::uint64_t{1} << offsetBits_) - 1)));
}

void TTextPool::Clear() {
  ++generation_;
  arena_.reset();
  starts_.reset();
  starts_.push_back(0);
  wraps_.clear();
  slots_.reset();
}

void TTextPool::Truncate(std::size_t size) {
  assert(size <= Size());
  if (size == 0) {
    Clear();
    return;
  }
  ++generation_;
  starts_.setSize(size + 1);
  while (!wraps_.empty() && wraps_.back() > size) wraps_.pop_back();
  arena_.setSize(offsetOf(size));
  slots_.reset();
  starts_.shrinkTo(starts_.size());
  arena_.shrinkTo(arena_.size() + 8);  // the room sameText reads past the last text
}

std::uint64_t TTextPool::HashText(std::string_view text, bool padded) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::uint64_t h = (load8(p, n, padded) ^ n) * kMul;
  for (std::size_t at = 8; at < n; at += 8) {
    h = std::rotl(h, 27) ^ load8(p + at, std::min<std::size_t>(8, n - at), padded);
    h *= kMul;
  }
  h ^= h >> 31;
  h *= 0xD6E8FEB86659FD93ull;
  return h ^ h >> 32;
}

TTextPool::Probe TTextPool::probeOf(std::string_view text, std::uint64_t hash) {
  // The home slot takes the top bits; the key takes bits below them.
  const std::uint64_t key = (hash >> 8 & 0xFFFF) << kOffsetBits |
                            std::uint64_t{std::min<std::size_t>(text.size(), kLongText)} << (kOffsetBits + 16);
  return {hash, key};
}

// Whether the record at `record`, whose key matches, holds `text`.
bool TTextPool::sameText(std::uint64_t record, std::string_view text, bool padded) const {
  const std::size_t n = text.size();
  const char* stored = arena_.data() + record + kShortHeader;
  if (n >= kLongText) {
    std::uint64_t length;
    std::memcpy(&length, stored, sizeof length);
    if (length != n) return false;
    stored += sizeof length;
  }
  if (n == 0) return true;
  if (!padded) return std::memcmp(stored, text.data(), n) == 0;
  // Both may be read up to 8 bytes past their end (the arena keeps that much
  // room after its last record), so the bytes go 8 at a time.
  for (std::size_t at = 0;; at += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, stored + at, 8);
    std::memcpy(&b, text.data() + at, 8);
    if (n - at <= 8) return ((a ^ b) << (8 * (8 - (n - at)))) == 0;
    if (a != b) return false;
  }
}

// The slot that holds `text`, or else the free slot where it would go.
std::size_t TTextPool::lookUp(std::string_view text, const Probe& p, bool padded, bool& found) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(p);; i = (i + 1) & mask) {
    const std::uint64_t s = slots_[i];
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
void TTextPool::prefetchRecord(const Probe& p) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(p);; i = (i + 1) & mask) {
    const std::uint64_t s = slots_[i];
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

// Keeps the table at most half full after `more` additions.  The slots keep
// too few bits of the hash to be moved, so a new table is filled from the
// records, read in arena order; the old one goes first.
void TTextPool::growTable(std::size_t more) {
  std::size_t size = std::max(slots_.size(), kFirstSlots);
  while ((Size() + more) * 2 > size) size *= 2;
  if (size == slots_.size()) return;
  slots_.reset();
  slots_.resize(size);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
  const std::size_t mask = size - 1;
  // By groups, fetching the home slots ahead as CountGroup does.
  Probe probes[kGroup];
  for (std::size_t first = 0; first < Size(); first += kGroup) {
    const std::size_t count = std::min(kGroup, Size() - first);
    for (std::size_t k = 0; k < count; ++k) {
      probes[k] = probeOf(View(static_cast<TTextId>(first + k)));
      __builtin_prefetch(&slots_[home(probes[k])], 1);
    }
    for (std::size_t k = 0; k < count; ++k) {
      std::size_t i = home(probes[k]);
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = (offsetOf(first + k) + 1) | probes[k].key;
    }
  }
}

void TTextPool::ReleaseTable() { slots_.reset(); }

void TTextPool::Reserve(std::size_t texts, std::size_t bytes) {
  // The table grows with the texts that do arrive: sized for the most that
  // could, it would be written all over.
  starts_.reserve(starts_.size() + texts);
  arena_.reserve(arena_.size() + bytes + kShortHeader * texts + 8);
}

void TTextPool::ClearCopies() noexcept {
  for (TTextId id = 0; id < Size(); ++id) setCopies(id, 0);
}

// Stores a new text in the free `slot` that lookUp found.
TTextId TTextPool::add(std::string_view text, const Probe& p, std::size_t slot) {
  if (Size() >= kNoText - 1) throw std::length_error("too many distinct texts");
  const std::size_t n = text.size();
  const std::size_t header = n >= kLongText ? kLongHeader : kShortHeader;
  const std::uint64_t record = arena_.size();
  if (record + header + n >= kOffsetMask) throw std::length_error("the distinct texts take too much room");
  // Room first: once the bytes are in, nothing may fail before their end is.
  starts_.reserveMore(1);
  const std::size_t wraps = static_cast<std::size_t>((record + header + n) >> offsetBits_);
  if (wraps > wraps_.capacity()) wraps_.reserve(std::max(wraps, 2 * wraps_.capacity()));
  arena_.reserveMore(header + n + 8);  // 8 bytes of room for sameText
  char* const out = arena_.data() + record;
  std::memset(out, 0, kShortHeader);
  if (n >= kLongText) {
    const std::uint64_t length = n;
    std::memcpy(out + kShortHeader, &length, sizeof length);
  }
  if (n > 0) std::memcpy(out + header, text.data(), n);
  arena_.setSize(record + header + n);
  const auto id = static_cast<TTextId>(Size());
  pushStart(arena_.size());
  slots_[slot] = (record + 1) | p.key;
  return id;
}

TTextId TTextPool::Intern(std::string_view text) {
  growTable(1);  // before the look-up, so that its free slot stays free
  const Probe p = probeOf(text, HashText(text, false));
  bool found;
  const std::size_t slot = lookUp(text, p, false, found);
  return found ? idAt((slots_[slot] & kOffsetMask) - 1) : add(text, p, slot);
}

void TTextPool::CountGroup(const std::string_view* texts, std::size_t count, bool padded,
                           const std::uint64_t* hashes) {
  assert(count <= kGroup && "a group fills a fixed array");
  Probe probes[kGroup];
  growTable(count);  // no rebuild inside the group
  // Three passes, so that each waits for memory that the one before asked
  // for: the home slots, then the records they name, then the counting.
  for (std::size_t i = 0; i < count; ++i) {
    assert(!hashes || hashes[i] == HashText(texts[i], padded));
    probes[i] = probeOf(texts[i], hashes ? hashes[i] : HashText(texts[i], padded));
    __builtin_prefetch(&slots_[home(probes[i])]);
  }
  for (std::size_t i = 0; i < count; ++i) prefetchRecord(probes[i]);
  for (std::size_t i = 0; i < count; ++i) {
    bool found;
    const std::size_t slot = lookUp(texts[i], probes[i], padded, found);
    if (found) {
      char* const record = arena_.data() + (slots_[slot] & kOffsetMask) - 1;
      std::uint32_t copies;
      std::memcpy(&copies, record, sizeof copies);
      ++copies;
      std::memcpy(record, &copies, sizeof copies);
    } else {
      AddCopy(add(texts[i], probes[i], slot));
    }
  }
}

}  // namespace contaparole
