#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace contaparole {

using TTextId = std::uint32_t;

// Marks an item text that is a pooled text alone, not a count entry.
inline constexpr std::uint32_t kNoCount = UINT32_MAX;

// The text of a list item: a pooled text, or the entry of the repetition
// list "[ " + FormatCount(count) + " ] " + that text.  Keeping the count
// beside the word means the entries cost no text of their own, and their
// order is settled by the count before any byte is looked at.
struct TItemText {
  TTextId text;
  std::uint32_t count = kNoCount;
  bool operator==(const TItemText&) const = default;
};

// The count field of an entry of the repetition list: three digits below 1000
// ("007"), the full number from 1000 on ("1234").
std::string FormatCount(std::uint32_t count);
// What stands before the word in that entry: "[ " + FormatCount(count) + " ] ";
// empty for kNoCount.
std::string CountPrefix(std::uint32_t count);

// Keeps every distinct text once and hands out a small id for it, so a word
// loaded into two lists is stored once and the lists hold small entries.
// Invariant: one id per distinct text.
// Costs: Intern O(length) expected; Text O(length); Compare O(length of the
// common prefix).  Texts are never freed one by one; Clear drops them all and
// may only be called when no list holds an id.
class TTextPool {
 public:
  TTextPool();

  // The id of a well-formed UTF-8 text, adding it when new.
  TTextId Intern(std::string_view text);
  // Intern for many texts at once, fetching their memory ahead so that the
  // look-ups overlap instead of waiting one after the other.  Every text must
  // be well-formed; at most kGroup texts.
  static constexpr std::size_t kGroup = 32;
  void InternGroup(const std::string_view* texts, std::size_t count, TTextId* ids);
  // The item text for a whole text: a count entry when the text has exactly
  // the form "[ " + FormatCount(n) + " ] " + rest (rest not of that form
  // itself), so that every text has one form.
  TItemText InternItem(std::string_view text);

  std::string Text(TTextId id) const { return std::string(bytes(id)); }
  // The bytes of a text, valid until the pool grows or is cleared.
  std::string_view View(TTextId id) const { return bytes(id); }
  std::string Text(TItemText item) const;
  std::size_t Size() const { return starts_.size() - 1; }

  // CompareTexts(Text(a), Text(b)), without building the texts where it can.
  int Compare(TItemText a, TItemText b) const;
  // CollationKey(Text(item)).
  std::uint64_t Key(TItemText item) const;

  void Clear();
  // Changes on every Clear, so that whoever keeps something per id can tell
  // that the ids now name other texts.
  std::uint64_t Generation() const { return generation_; }

 private:
  std::string_view bytes(TTextId id) const {
    return std::string_view(arena_).substr(starts_[id], starts_[id + 1] - starts_[id]);
  }
  TTextId find(std::string_view text, std::size_t hash) const;
  TTextId add(std::string_view text, std::size_t hash);
  void reserve(std::size_t more);

  // Text id is arena_[starts_[id], starts_[id + 1]).
  std::string arena_;
  std::vector<std::uint64_t> starts_;
  // Open addressing: id + 1, or 0 for a free slot.
  std::vector<std::uint32_t> slots_;
  std::uint64_t generation_ = 0;
};

}  // namespace contaparole
