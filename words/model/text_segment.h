#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "big_array.h"

namespace contaparole {

using TTextId = std::uint32_t;

// No text has this id: what a look-up that finds nothing answers.
inline constexpr TTextId kNoText = UINT32_MAX;

// Texts with consecutive ids, from FirstId() on, their bytes one after the
// other.  starts_[i] is where text i begins, starts_[Size()] where the last
// ends: the low `offsetBits` bits of the offset, the higher ones told by
// wraps_, the positions where they go up by one (none below 4 GiB).  Room for
// kReadPast bytes is kept past the last text, so that 16 bytes may be read
// from the start of any text.
//
// A segment is filled one text at a time (Append), or, for a load's new
// texts, sized once and written by several threads at once, each through a
// TWriter over its own run of texts and bytes, or made over records written
// elsewhere, a header of fixed size before each text (TRecords).
// Costs: View O(1) (O(log wraps) past 4 GiB); memory: the bytes (and the
// headers) and 4 per text.
class TTextSegment {
 public:
  static constexpr std::size_t kReadPast = 16;

  explicit TTextSegment(TTextId firstId, unsigned offsetBits = 32) : firstId_(firstId), offsetBits_(offsetBits) {
    assert(offsetBits >= 1 && offsetBits <= 32);
    starts_.push_back(0);
  }
  // Room for exactly `texts` texts of `bytes` bytes in all, to be written
  // through TWriters.  Throws std::bad_alloc.  Only address space until
  // written.
  TTextSegment(TTextId firstId, std::size_t texts, std::uint64_t bytes, unsigned offsetBits)
      : TTextSegment(firstId, offsetBits) {
    bytes_.reserve(static_cast<std::size_t>(bytes) + kReadPast);
    bytes_.setSize(static_cast<std::size_t>(bytes));
    starts_.reserve(texts + 1);
    starts_.setSize(texts + 1);
    sealed_ = true;
  }
  // Over `records`, written one after the other, each `header` bytes and
  // then its text, with kReadPast bytes readable past the last: the end of
  // each is told in turn by AddRecordEnd, for `count` of them.
  struct TRecords {
    TBigArray<char> bytes;
    std::size_t header;
    std::size_t count;
  };
  TTextSegment(TTextId firstId, TRecords records, unsigned offsetBits) : TTextSegment(firstId, offsetBits) {
    assert(records.bytes.capacity() >= records.bytes.size() + kReadPast);
    bytes_ = std::move(records.bytes);
    header_ = records.header;
    starts_.reserve(records.count + 1);
    sealed_ = true;
  }
  void AddRecordEnd(std::uint64_t end) {
    assert(end <= bytes_.size() && starts_.size() < starts_.capacity());
    writeStart(starts_.size(), end, wraps_);
    starts_.setSize(starts_.size() + 1);
  }
  TTextSegment(const TTextSegment&) = delete;
  TTextSegment& operator=(const TTextSegment&) = delete;

  TTextId FirstId() const { return firstId_; }
  // Where its ids begin, settled once the texts before it are known.
  void SetFirstId(TTextId firstId) { firstId_ = firstId; }
  // Takes no more texts: a load's segment, once staged.
  void Seal() { sealed_ = true; }
  std::size_t Size() const { return starts_.size() - 1; }
  std::uint64_t Bytes() const { return bytes_.size(); }
  // A load's segment takes no more texts.
  bool Sealed() const { return sealed_; }

  // Text `i` of the segment (not its id).  Valid until the segment changes.
  std::string_view View(std::size_t i) const {
    const std::uint64_t at = offsetOf(i) + header_;
    return {bytes_.data() + at, static_cast<std::size_t>(offsetOf(i + 1) - at)};
  }

  // Room for `texts` more texts of `bytes` bytes in all, so that appending
  // them needs no growth.
  void Reserve(std::size_t texts, std::uint64_t bytes) {
    bytes_.reserve(bytes_.size() + static_cast<std::size_t>(bytes) + kReadPast);
    starts_.reserve(starts_.size() + texts);
  }
  // Adds a text after the last.  With `padded`, 16 bytes may be read from
  // the start of the text.  Throws std::bad_alloc, changing nothing.
  // Expects: not Sealed().
  void Append(std::string_view text, bool padded = false) {
    assert(!sealed_);
    const std::uint64_t end = bytes_.size() + text.size();
    bytes_.reserveMore(text.size() + kReadPast);
    starts_.reserveMore(1);
    if ((end >> offsetBits_) > wraps_.size()) wraps_.reserve(static_cast<std::size_t>(end >> offsetBits_));
    // Most texts in one copy of fixed size: the room kept past the last
    // text takes what lies past this one.
    if (padded && text.size() <= kReadPast)
      std::memcpy(bytes_.data() + bytes_.size(), text.data(), kReadPast);
    else if (!text.empty())
      std::memcpy(bytes_.data() + bytes_.size(), text.data(), text.size());
    bytes_.setSize(static_cast<std::size_t>(end));
    writeStart(starts_.size(), end, wraps_);
    starts_.setSize(starts_.size() + 1);
  }

  // Writes texts `first`, `first` + 1, ... from byte `offset` on, one after
  // the other, into a sized segment; writers of other runs may write at the
  // same time.  Their wraps go in with AddWraps, in the order of the runs.
  class TWriter {
   public:
    TWriter(TTextSegment& segment, std::size_t first, std::uint64_t offset)
        : segment_(segment), next_(first), offset_(offset), wrapsBefore_(offset >> segment.offsetBits_) {}
    void Add(std::string_view text) {
      assert(next_ < segment_.Size() && offset_ + text.size() <= segment_.Bytes());
      if (!text.empty()) std::memcpy(segment_.bytes_.data() + offset_, text.data(), text.size());
      offset_ += text.size();
      ++next_;
      while (wrapsBefore_ + wraps.size() < offset_ >> segment_.offsetBits_) wraps.push_back(next_);
      segment_.starts_.data()[next_] = static_cast<std::uint32_t>(offset_ & segment_.lowMask());
    }
    std::vector<std::size_t> wraps;  // this run's, as wraps_ holds them

   private:
    TTextSegment& segment_;
    std::size_t next_;
    std::uint64_t offset_;
    const std::uint64_t wrapsBefore_;
  };
  void AddWraps(const std::vector<std::size_t>& wraps) { wraps_.insert(wraps_.end(), wraps.begin(), wraps.end()); }

 private:
  std::uint64_t lowMask() const { return (std::uint64_t{1} << offsetBits_) - 1; }
  // Where text i begins; i == Size(): where the last ends.
  std::uint64_t offsetOf(std::size_t i) const {
    if (wraps_.empty()) return starts_[i];
    const auto high = static_cast<std::uint64_t>(std::upper_bound(wraps_.begin(), wraps_.end(), i) - wraps_.begin());
    return high << offsetBits_ | starts_[i];
  }
  // Expects: room for start i and for the wraps it needs.
  void writeStart(std::size_t i, std::uint64_t offset, std::vector<std::size_t>& wraps) {
    while (wraps.size() < offset >> offsetBits_) wraps.push_back(i);
    starts_.data()[i] = static_cast<std::uint32_t>(offset & lowMask());
  }

  TTextId firstId_;
  const unsigned offsetBits_;
  TBigArray<char> bytes_;
  TBigArray<std::uint32_t> starts_;
  std::vector<std::size_t> wraps_;
  std::size_t header_ = 0;  // bytes before each text
  bool sealed_ = false;
};

}  // namespace contaparole
