#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "big_array.h"
#include "item_text.h"

namespace contaparole {

// One distinct text of a list and how many items carry it.
struct TWordEntry {
  TTextId text;
  std::uint32_t copies;
  std::uint32_t number = kNotCounted;  // a count entry's number (see TItemText)
  TItemText Item() const { return {text, number}; }
  bool operator==(const TWordEntry&) const = default;
};

// How an array keeps its entries.  A load's words are plain texts and the
// repetition list's entries have one copy each, so nearly every entry needs
// two of its three values: those take 8 bytes instead of 12.
enum class TEntryLayout : std::uint8_t {
  Copies,   // text, copies; no number (kNotCounted)
  Numbers,  // text, number; one copy each
  Full,     // text, copies, number
};

inline bool Fits(TEntryLayout layout, const TWordEntry& e) {
  switch (layout) {
    case TEntryLayout::Copies: return e.number == kNotCounted;
    case TEntryLayout::Numbers: return e.copies == 1;
    case TEntryLayout::Full: return true;
  }
  return false;
}

inline constexpr std::size_t EntryWords(TEntryLayout layout) { return layout == TEntryLayout::Full ? 3 : 2; }

// A run of entries read in place, by value: a range of an entry array, or
// entries kept as they are (read as Full).  With `oneCopyEach` every entry
// reads as one copy: a thinned list reads the array it shares that way.
// Valid while what it reads is.
class TEntryRun {
 public:
  TEntryRun() = default;
  TEntryRun(const TWordEntry* entries, std::size_t size)
      : bytes_(reinterpret_cast<const unsigned char*>(entries)), size_(size), layout_(TEntryLayout::Full) {
    static_assert(sizeof(TWordEntry) == 3 * sizeof(std::uint32_t));
  }
  TEntryRun(const std::uint32_t* words, std::size_t size, TEntryLayout layout, bool oneCopyEach)
      : bytes_(reinterpret_cast<const unsigned char*>(words)), size_(size), layout_(layout), oneCopyEach_(oneCopyEach) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TWordEntry operator[](std::size_t i) const {
    assert(i < size_);
    const unsigned char* const p = bytes_ + i * EntryWords(layout_) * sizeof(std::uint32_t);
    std::uint32_t v[3];
    std::memcpy(v, p, 2 * sizeof(std::uint32_t));
    TWordEntry e;
    switch (layout_) {
      case TEntryLayout::Copies: e = {v[0], v[1], kNotCounted}; break;
      case TEntryLayout::Numbers: e = {v[0], 1, v[1]}; break;
      case TEntryLayout::Full:
        std::memcpy(v + 2, p + 2 * sizeof(std::uint32_t), sizeof(std::uint32_t));
        e = {v[0], v[1], v[2]};
        break;
    }
    if (oneCopyEach_) e.copies = 1;
    return e;
  }

 private:
  const unsigned char* bytes_ = nullptr;
  std::size_t size_ = 0;
  TEntryLayout layout_ = TEntryLayout::Copies;
  bool oneCopyEach_ = false;
};

// An array of entries in the narrowest layout that holds them all.
// Invariant: every entry fits layout(); words_ holds the entries,
// EntryWords(layout()) words each.
// Costs: reading O(1); push_back O(1) amortized, and O(size) once when an
// entry needs the Full layout; Set O(1).
class TEntryArray {
 public:
  explicit TEntryArray(TEntryLayout layout = TEntryLayout::Copies) : layout_(layout) {}
  // Takes over `words`, entries written in `layout`.
  TEntryArray(TBigArray<std::uint32_t>&& words, TEntryLayout layout) : words_(std::move(words)), layout_(layout) {
    assert(words_.size() % EntryWords(layout) == 0);
  }
  // The entries in the narrowest layout.
  static TEntryArray From(std::span<const TWordEntry> entries) {
    bool counted = false, repeated = false;
    for (const TWordEntry& e : entries) {
      counted = counted || e.number != kNotCounted;
      repeated = repeated || e.copies != 1;
    }
    TEntryArray array(!counted ? TEntryLayout::Copies : !repeated ? TEntryLayout::Numbers : TEntryLayout::Full);
    array.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) array.Set(i, entries[i]);
    return array;
  }

  TEntryLayout layout() const { return layout_; }
  std::size_t size() const { return words_.size() / EntryWords(layout_); }
  bool empty() const { return words_.empty(); }
  TWordEntry operator[](std::size_t i) const { return Run(i, 1)[0]; }
  TEntryRun Run(std::size_t from, std::size_t size, bool oneCopyEach = false) const {
    assert(from + size <= this->size());
    return {words_.data() + from * EntryWords(layout_), size, layout_, oneCopyEach};
  }
  TEntryRun Run() const { return Run(0, size()); }

  // Room for n entries in any layout: only address space until written.
  void reserve(std::size_t n) { words_.reserve(n * 3); }
  // New entries are zero.
  void resize(std::size_t n) { words_.resize(n * EntryWords(layout_)); }
  // n entries, each to be Set before it is read: the memory is only taken
  // where they are written.
  void resizeForOverwrite(std::size_t n) {
    words_.reserve(n * EntryWords(layout_));
    words_.setSize(n * EntryWords(layout_));
  }
  // Expects: i < size(); e fits layout().
  void Set(std::size_t i, const TWordEntry& e) {
    assert(i < size() && Fits(layout_, e));
    write(words_.data() + i * EntryWords(layout_), layout_, e);
  }
  void push_back(const TWordEntry& e) {
    if (!Fits(layout_, e)) widen();
    const std::size_t i = size();
    words_.reserveMore(EntryWords(layout_));
    words_.setSize(words_.size() + EntryWords(layout_));
    Set(i, e);
  }

 private:
  static void write(std::uint32_t* p, TEntryLayout layout, const TWordEntry& e) {
    p[0] = e.text;
    switch (layout) {
      case TEntryLayout::Copies: p[1] = e.copies; break;
      case TEntryLayout::Numbers: p[1] = e.number; break;
      case TEntryLayout::Full:
        p[1] = e.copies;
        p[2] = e.number;
        break;
    }
  }
  // To the Full layout, which holds any entry; from the back, in place.
  void widen() {
    const std::size_t n = size();
    words_.reserve(std::max(words_.capacity(), n * 3));
    for (std::size_t i = n; i-- > 0;) write(words_.data() + i * 3, TEntryLayout::Full, (*this)[i]);
    layout_ = TEntryLayout::Full;
    words_.setSize(n * 3);
  }

  TBigArray<std::uint32_t> words_;
  TEntryLayout layout_;
};

// Sorted entries that several lists can take without copying them; never
// changed once shared.
using TSharedEntries = std::shared_ptr<const TEntryArray>;

}  // namespace contaparole
