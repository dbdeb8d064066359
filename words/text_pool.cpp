#include "text_pool.h"

#include <functional>
#include <stdexcept>

#include "collation.h"

namespace contaparole {

std::string FormatCount(std::uint32_t count) {
  std::string digits = std::to_string(count);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return digits;
}

std::string CountPrefix(std::uint32_t count) {
  if (count == kNoCount) return {};
  return "[ " + FormatCount(count) + " ] ";
}

namespace {

constexpr std::string_view kOpen = "[ ";
constexpr std::string_view kClose = " ] ";
constexpr std::size_t kFirstSlots = 1024;

std::size_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

// Splits "[ " + FormatCount(n) + " ] " + rest into n and rest, when the text
// has exactly that form.
bool splitCountEntry(std::string_view text, std::uint32_t& count, std::string_view& rest) {
  if (text.substr(0, kOpen.size()) != kOpen) return false;
  std::size_t end = kOpen.size();
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  const std::string_view digits = text.substr(kOpen.size(), end - kOpen.size());
  if (digits.size() < 3 || digits.size() > 10) return false;
  if (digits.size() > 3 && digits[0] == '0') return false;
  std::uint64_t value = 0;
  for (const char d : digits) value = value * 10 + static_cast<unsigned>(d - '0');
  if (value >= kNoCount) return false;
  if (text.substr(end, kClose.size()) != kClose) return false;
  count = static_cast<std::uint32_t>(value);
  rest = text.substr(end + kClose.size());
  return true;
}

}  // namespace

TTextPool::TTextPool() { Clear(); }

void TTextPool::Clear() {
  ++generation_;
  std::string().swap(arena_);
  starts_.assign(1, 0);
  starts_.shrink_to_fit();
  std::vector<std::uint32_t>(kFirstSlots, 0).swap(slots_);
}

TTextId TTextPool::find(std::string_view text, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = slots_[i];
    if (slot == 0) return kNoCount;
    if (bytes(slot - 1) == text) return slot - 1;
  }
}

// Keeps the table at most 70 % full after `more` additions.
void TTextPool::reserve(std::size_t more) {
  std::size_t size = slots_.size();
  while ((Size() + more) * 10 > size * 7) size *= 2;
  if (size == slots_.size()) return;
  std::vector<std::uint32_t> slots(size, 0);
  const std::size_t mask = size - 1;
  for (TTextId id = 0; id < Size(); ++id) {
    std::size_t i = hashOf(bytes(id)) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = id + 1;
  }
  slots_.swap(slots);
}

TTextId TTextPool::add(std::string_view text, std::size_t hash) {
  if (Size() >= kNoCount - 1) throw std::length_error("too many distinct texts");
  // Room first: once the bytes are in, nothing may fail before their end is.
  reserve(1);
  if (starts_.size() == starts_.capacity()) starts_.reserve(starts_.size() * 2);
  const TTextId id = static_cast<TTextId>(Size());
  arena_.append(text);
  starts_.push_back(arena_.size());
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = id + 1;
  return id;
}

TTextId TTextPool::Intern(std::string_view text) {
  const std::size_t hash = hashOf(text);
  const TTextId found = find(text, hash);
  return found != kNoCount ? found : add(text, hash);
}

void TTextPool::InternGroup(const std::string_view* texts, std::size_t count, TTextId* ids) {
  std::size_t hashes[kGroup];
  reserve(count);  // no rehash inside the group
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < count; ++i) {
    hashes[i] = hashOf(texts[i]);
    __builtin_prefetch(&slots_[hashes[i] & mask]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (const std::uint32_t slot = slots_[hashes[i] & mask]) __builtin_prefetch(&starts_[slot - 1]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (const std::uint32_t slot = slots_[hashes[i] & mask]) __builtin_prefetch(arena_.data() + starts_[slot - 1]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const TTextId found = find(texts[i], hashes[i]);
    ids[i] = found != kNoCount ? found : add(texts[i], hashes[i]);
  }
}

TItemText TTextPool::InternItem(std::string_view text) {
  std::uint32_t count, innerCount;
  std::string_view rest, innerRest;
  if (splitCountEntry(text, count, rest) && !splitCountEntry(rest, innerCount, innerRest))
    return {Intern(rest), count};
  return {Intern(text), kNoCount};
}

std::string TTextPool::Text(TItemText item) const {
  if (item.count == kNoCount) return Text(item.text);
  std::string text = CountPrefix(item.count);
  text += bytes(item.text);
  return text;
}

std::uint64_t TTextPool::Key(TItemText item) const {
  return item.count == kNoCount ? CollationKey(bytes(item.text)) : CollationKey(Text(item));
}

int TTextPool::Compare(TItemText a, TItemText b) const {
  if (a == b) return 0;
  const bool countedA = a.count != kNoCount, countedB = b.count != kNoCount;
  if (!countedA && !countedB) return CompareTexts(bytes(a.text), bytes(b.text));
  if (countedA && countedB) {
    // Same text up to the count, whose digits are one element: the counts
    // decide, and on equal counts the words do.
    if (a.count != b.count) return a.count < b.count ? -1 : 1;
    return CompareTexts(bytes(a.text), bytes(b.text));
  }
  return CompareTexts(Text(a), Text(b));
}

}  // namespace contaparole
