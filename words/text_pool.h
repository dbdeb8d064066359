#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace contaparole {

using TTextId = std::uint32_t;

// The count field of an entry of the repetition list: three digits below 1000
// ("007"), the full number from 1000 on ("1234").
std::string FormatCount(std::uint32_t count);

// Keeps every distinct text once and hands out a small id for it, so the
// lists hold 8-byte entries and a word loaded into two lists is stored once.
// Invariant: one id per distinct text.  A text of the form
// "[ " + FormatCount(n) + " ] " + rest (rest not itself of that form) is kept
// as the pair (n, id of rest) instead of its bytes: the repetition list then
// costs no text of its own, and its order is settled by n before any byte is
// looked at.
// Costs: Intern is O(length) expected; Text is O(length); Compare is
// O(length of the common prefix).  Texts are never freed one by one; Clear
// drops them all and may only be called when no list holds an id.
class TTextPool {
 public:
  TTextPool();

  // The id of a well-formed UTF-8 text, adding it when new.
  TTextId Intern(std::string_view text);
  // The id of the entry "[ " + FormatCount(count) + " ] " + Text(base).
  TTextId InternCountEntry(std::uint32_t count, TTextId base);

  std::string Text(TTextId id) const;
  std::size_t Size() const { return starts_.size() - 1; }

  // CompareTexts(Text(a), Text(b)), without building the texts where it can.
  int Compare(TTextId a, TTextId b) const;
  // CollationKey(Text(id)).
  std::uint64_t Key(TTextId id) const;

  void Clear();

 private:
  struct CountEntry {
    std::uint32_t count;
    TTextId base;
  };
  bool isCountEntry(TTextId id) const { return starts_[id] & 1; }
  std::string_view bytes(TTextId id) const;
  CountEntry countEntry(TTextId id) const;
  TTextId add(std::string_view stored, bool countEntry, std::size_t hash);
  TTextId find(std::string_view stored, bool countEntry, std::size_t hash) const;
  void grow();
  static std::size_t hashOf(std::string_view stored, bool countEntry);

  // Text id's stored bytes are arena_[starts_[id] >> 1, starts_[id + 1] >> 1);
  // the low bit marks a count entry, whose 8 stored bytes are a CountEntry.
  std::string arena_;
  std::vector<std::uint64_t> starts_;
  // Open addressing: id + 1, or 0 for a free slot.
  std::vector<std::uint32_t> slots_;
};

}  // namespace contaparole
