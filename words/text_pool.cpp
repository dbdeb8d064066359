#include "text_pool.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <stdexcept>

#include "collation.h"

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

void TTextPool::Clear() {
  ++generation_;
  arena_.reset();
  starts_.reset();
  starts_.push_back(0);
  slots_.reset();
  slots_.resize(kFirstSlots);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(kFirstSlots));
}

void TTextPool::Truncate(std::size_t size) {
  assert(size <= Size());
  if (size == 0) {
    Clear();
    return;
  }
  ++generation_;
  starts_.setSize(size + 1);
  arena_.setSize(starts_[size]);
  slots_.reset();
  starts_.shrinkTo(starts_.size());
  arena_.shrinkTo(arena_.size() + 8);  // the room sameText reads past the last text
}

TTextPool::Probe TTextPool::probeOf(std::string_view text, bool padded) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  const std::uint64_t head = load8(p, n, padded);
  std::uint64_t h = (head ^ n) * kMul;
  for (std::size_t at = 8; at < n; at += 8) {
    h = std::rotl(h, 27) ^ load8(p + at, std::min<std::size_t>(8, n - at), padded);
    h *= kMul;
  }
  h ^= h >> 31;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  const std::uint32_t tag = static_cast<std::uint32_t>(h >> 40) << 8 |
                            static_cast<std::uint32_t>(std::min<std::size_t>(n, 255));
  return {head, h, tag};
}

// Whether text id, whose first 8 bytes and length byte match, is `text`.
bool TTextPool::sameText(TTextId id, std::string_view text, bool padded) const {
  const std::size_t n = text.size();
  if (n <= 8) return true;
  if (n >= 255 && starts_[id + 1] - starts_[id] != n) return false;
  const char* const stored = arena_.data() + starts_[id];
  if (!padded) return std::memcmp(stored + 8, text.data() + 8, n - 8) == 0;
  // Both may be read up to 8 bytes past their end (the arena keeps that much
  // room after its last text), so the rest goes 8 bytes at a time.
  for (std::size_t at = 8;; at += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, stored + at, 8);
    std::memcpy(&b, text.data() + at, 8);
    if (n - at <= 8) return ((a ^ b) << (8 * (8 - (n - at)))) == 0;
    if (a != b) return false;
  }
}

TTextId TTextPool::find(std::string_view text, const Probe& p, bool padded) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(p);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.id1 == 0) return kNoText;
    if (s.tag == p.tag && s.head == p.head && sameText(s.id1 - 1, text, padded)) return s.id1 - 1;
  }
}

void TTextPool::place(const Slot& slot, std::uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(hash >> shift_);
  while (slots_[i].id1 != 0) i = (i + 1) & mask;
  slots_[i] = slot;
}

// Keeps the table at most half full after `more` additions.  The slots keep
// 24 bits of the hash, enough to place them in up to 2^24 slots; a larger
// table, or one rebuilt after ReleaseTable, hashes the texts again.
void TTextPool::growTable(std::size_t more) {
  std::size_t size = std::max(slots_.size(), kFirstSlots);
  while ((Size() + more) * 2 > size) size *= 2;
  if (size == slots_.size()) return;
  TBigArray<Slot> old;
  old.swap(slots_);
  try {
    slots_.resize(size);
  } catch (...) {
    old.swap(slots_);
    throw;
  }
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
  if (old.empty()) {
    for (TTextId id = 0; id < Size(); ++id) {
      const Probe p = probeOf(View(id), false);
      place({p.head, id + 1, p.tag}, p.hash);
    }
    return;
  }
  const bool fromTags = size <= (std::size_t{1} << 24);
  for (const Slot& s : old) {
    if (s.id1 == 0) continue;
    const std::uint64_t hash =
        fromTags ? std::uint64_t{s.tag >> 8} << 40 : probeOf(View(s.id1 - 1), false).hash;
    place(s, hash);
  }
}

void TTextPool::ReleaseTable() { slots_.reset(); }

void TTextPool::Reserve(std::size_t texts, std::size_t bytes) {
  // The table grows with the texts that do arrive: sized for the most that
  // could, it would be written all over.
  starts_.reserve(starts_.size() + texts);
  arena_.reserve(arena_.size() + bytes + 8);
}

TTextId TTextPool::add(std::string_view text, const Probe& p) {
  if (Size() >= kNoText - 1) throw std::length_error("too many distinct texts");
  // Room first: once the bytes are in, nothing may fail before their end is.
  growTable(1);
  starts_.reserveMore(1);
  arena_.reserveMore(text.size() + 8);  // 8 bytes of room for sameText
  const TTextId id = static_cast<TTextId>(Size());
  if (!text.empty()) std::memcpy(arena_.data() + arena_.size(), text.data(), text.size());
  arena_.setSize(arena_.size() + text.size());
  starts_.push_back(arena_.size());
  place({p.head, id + 1, p.tag}, p.hash);
  return id;
}

TTextId TTextPool::Intern(std::string_view text) {
  if (slots_.empty()) growTable(1);
  const Probe p = probeOf(text, false);
  const TTextId found = find(text, p, false);
  return found != kNoText ? found : add(text, p);
}

void TTextPool::InternGroup(const std::string_view* texts, std::size_t count, TTextId* ids,
                            bool padded) {
  assert(count <= kGroup && "a group fills a fixed array");
  Probe probes[kGroup];
  growTable(count);  // no rehash inside the group
  for (std::size_t i = 0; i < count; ++i) {
    probes[i] = probeOf(texts[i], padded);
    __builtin_prefetch(&slots_[home(probes[i])]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const TTextId found = find(texts[i], probes[i], padded);
    ids[i] = found != kNoText ? found : add(texts[i], probes[i]);
  }
}

}  // namespace contaparole
