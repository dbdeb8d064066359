/*
 * Stores distinct texts in segments and finds them again through a hash index with linear probing.
 * Intern brings the index up to date, probes it, and appends to the last segment when the text is
 * new. A load's segments go through Stage first, then either join the pool in CommitStaged or
 * leave it by DropStaged or TakeStaged.
 */
#include "text_pool.h"

#include <bit>
#include <cassert>
#include <stdexcept>

#include "text_hash.h"

namespace contaparole {

namespace {

constexpr std::size_t kFirstSlots = 1024;

// The id is stored plus one so that id 0 does not look like a free slot.
std::uint64_t slotOf(TTextId id, std::uint64_t hash) { return (hash >> 32) << 32 | (std::uint64_t{id} + 1); }

}  // namespace

void TTextPool::addToIndex(TTextId id, std::uint64_t hash) {
  const std::size_t mask = index_.size() - 1;
  std::size_t i = static_cast<std::size_t>(hash) & mask;
  while (index_[i] != 0) i = (i + 1) & mask;
  index_[i] = slotOf(id, hash);
}

void TTextPool::followIndex() {
  if (indexed_ == size_ && !index_.empty()) return;
  // Doubles until one more text still leaves half the slots free: 600 texts need 1202, so 1024
  // becomes 2048.
  std::size_t slots = std::max(index_.size(), kFirstSlots);
  while (slots < 2 * (size_ + 1)) slots *= 2;
  std::size_t from = indexed_;
  if (slots != index_.size()) {
    // Slots keep too little of the hash to be moved: filled afresh.
    index_.reset();
    index_.resize(slots);
    from = 0;
  }
  for (std::size_t id = from; id < size_; ++id) {
    const auto text = static_cast<TTextId>(id);
    addToIndex(text, HashText(View(text), false));
  }
  indexed_ = size_;
}

TTextId TTextPool::Intern(std::string_view text) {
  assert(staged_.empty() && "no text is added while a load's texts are staged");
  followIndex();
  const std::uint64_t hash = HashText(text, false);
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(hash) & mask; index_[i] != 0; i = (i + 1) & mask) {
    const std::uint64_t slot = index_[i];
    const auto id = static_cast<TTextId>((slot & 0xFFFFFFFF) - 1);
    // The stored hash half rules out most other texts without reading their bytes; equal halves
    // can still belong to different texts, so the bytes decide.
    if (slot >> 32 == hash >> 32 && View(id) == text) return id;
  }
  if (size_ >= kNoText - 1) throw std::length_error("too many distinct texts");
  // Room first: the index keeps at most half its slots full.
  if (2 * (size_ + 2) > index_.size()) {
    // An empty index makes followIndex refill from id 0: with 512 texts in 1024 slots it comes
    // back with 2048.
    index_.reset();
    followIndex();
  }
  if (segments_.empty() || segments_.back()->Sealed()) {
    // Reserved before the segment is added, so the later push_back cannot throw and leave the two
    // vectors with different lengths.
    firstIds_.reserve(firstIds_.size() + 1);
    segments_.push_back(std::make_unique<TTextSegment>(static_cast<TTextId>(size_), offsetBits_));
    firstIds_.push_back(static_cast<TTextId>(size_));
  }
  segments_.back()->Append(text);
  const auto id = static_cast<TTextId>(size_++);
  addToIndex(id, hash);
  indexed_ = size_;
  return id;
}

void TTextPool::Stage(TSegments segments) {
  assert(staged_.empty());
  TSegments kept;
  std::vector<TTextId> firstIds;
  kept.reserve(segments.size());
  firstIds.reserve(segments.size());
  TTextId next = static_cast<TTextId>(size_);
  for (auto& segment : segments) {
    assert(segment->FirstId() == next);
    if (segment->Size() == 0) continue;
    // Intern appends only to an unsealed last segment, so once these are committed its next new
    // text opens another.
    segment->Seal();
    next = static_cast<TTextId>(next + segment->Size());
    firstIds.push_back(segment->FirstId());
    kept.push_back(std::move(segment));
  }
  // Only a load's own threads read the staged texts: nothing another thread
  // reads changes here.
  staged_ = std::move(kept);
  stagedFirstIds_ = std::move(firstIds);
}

void TTextPool::DropStaged() noexcept {
  staged_.clear();
  stagedFirstIds_.clear();
}

std::vector<std::unique_ptr<TTextSegment>> TTextPool::TakeStaged() noexcept {
  std::vector<std::unique_ptr<TTextSegment>> taken;
  taken.swap(staged_);
  stagedFirstIds_.clear();
  return taken;
}

void TTextPool::CommitStaged() {
  if (staged_.empty()) return;
  // Room first, so that nothing changes when it cannot be had.
  segments_.reserve(segments_.size() + staged_.size());
  firstIds_.reserve(firstIds_.size() + staged_.size());
  for (auto& segment : staged_) {
    // Staged ids already start at the old size_, so counting them in renumbers nothing.
    size_ += segment->Size();
    firstIds_.push_back(segment->FirstId());
    segments_.push_back(std::move(segment));
  }
  DropStaged();
  ReleaseIndex();
}

void TTextPool::Clear() {
  segments_.clear();
  firstIds_.clear();
  DropStaged();
  size_ = 0;
  ReleaseIndex();
  ++generation_;
}

}  // namespace contaparole
