#include "text_pool.h"

#include <cstring>
#include <functional>
#include <stdexcept>

#include "collation.h"

namespace contaparole {

std::string FormatCount(std::uint32_t count) {
  std::string digits = std::to_string(count);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return digits;
}

namespace {

constexpr std::string_view kOpen = "[ ";
constexpr std::string_view kClose = " ] ";
constexpr std::size_t kFirstSlots = 1024;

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
  if (value > UINT32_MAX) return false;
  if (text.substr(end, kClose.size()) != kClose) return false;
  count = static_cast<std::uint32_t>(value);
  rest = text.substr(end + kClose.size());
  return true;
}

}  // namespace

TTextPool::TTextPool() { Clear(); }

void TTextPool::Clear() {
  std::string().swap(arena_);
  starts_.assign(1, 0);
  starts_.shrink_to_fit();
  std::vector<std::uint32_t>(kFirstSlots, 0).swap(slots_);
}

std::string_view TTextPool::bytes(TTextId id) const {
  const std::uint64_t begin = starts_[id] >> 1, end = starts_[id + 1] >> 1;
  return std::string_view(arena_).substr(begin, end - begin);
}

TTextPool::CountEntry TTextPool::countEntry(TTextId id) const {
  CountEntry entry;
  std::memcpy(&entry, bytes(id).data(), sizeof entry);
  return entry;
}

std::size_t TTextPool::hashOf(std::string_view stored, bool countEntry) {
  const std::size_t h = std::hash<std::string_view>{}(stored);
  return countEntry ? ~h : h;
}

TTextId TTextPool::find(std::string_view stored, bool countEntry, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = slots_[i];
    if (slot == 0) return UINT32_MAX;
    const TTextId id = slot - 1;
    if (isCountEntry(id) == countEntry && bytes(id) == stored) return id;
  }
}

TTextId TTextPool::add(std::string_view stored, bool countEntry, std::size_t hash) {
  if ((Size() + 1) * 10 > slots_.size() * 7) {
    grow();
  }
  const TTextId id = static_cast<TTextId>(Size());
  if (id == UINT32_MAX - 1) throw std::length_error("too many distinct texts");
  starts_.back() |= countEntry ? 1 : 0;
  arena_.append(stored);
  starts_.push_back(std::uint64_t{arena_.size()} << 1);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = id + 1;
  return id;
}

void TTextPool::grow() {
  std::vector<std::uint32_t> slots(slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (TTextId id = 0; id < Size(); ++id) {
    std::size_t i = hashOf(bytes(id), isCountEntry(id)) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = id + 1;
  }
  slots_.swap(slots);
}

TTextId TTextPool::Intern(std::string_view text) {
  std::uint32_t count;
  std::string_view rest;
  std::uint32_t innerCount;
  std::string_view innerRest;
  // One level only, so that every text has exactly one stored form.
  if (splitCountEntry(text, count, rest) && !splitCountEntry(rest, innerCount, innerRest))
    return InternCountEntry(count, Intern(rest));
  const std::size_t hash = hashOf(text, false);
  const TTextId found = find(text, false, hash);
  return found != UINT32_MAX ? found : add(text, false, hash);
}

TTextId TTextPool::InternCountEntry(std::uint32_t count, TTextId base) {
  if (isCountEntry(base)) return Intern(Text(base).insert(0, "[ " + FormatCount(count) + " ] "));
  const CountEntry entry{count, base};
  const std::string_view stored(reinterpret_cast<const char*>(&entry), sizeof entry);
  const std::size_t hash = hashOf(stored, true);
  const TTextId found = find(stored, true, hash);
  return found != UINT32_MAX ? found : add(stored, true, hash);
}

std::string TTextPool::Text(TTextId id) const {
  if (!isCountEntry(id)) return std::string(bytes(id));
  const CountEntry entry = countEntry(id);
  std::string text(kOpen);
  text += FormatCount(entry.count);
  text += kClose;
  text += bytes(entry.base);
  return text;
}

std::uint64_t TTextPool::Key(TTextId id) const {
  return isCountEntry(id) ? CollationKey(Text(id)) : CollationKey(bytes(id));
}

int TTextPool::Compare(TTextId a, TTextId b) const {
  if (a == b) return 0;
  const bool countA = isCountEntry(a), countB = isCountEntry(b);
  if (!countA && !countB) return CompareTexts(bytes(a), bytes(b));
  if (countA && countB) {
    // Same prefix up to the count, whose digits are one element: the counts
    // decide, and on equal counts the words do.
    const CountEntry ea = countEntry(a), eb = countEntry(b);
    if (ea.count != eb.count) return ea.count < eb.count ? -1 : 1;
    return CompareTexts(bytes(ea.base), bytes(eb.base));
  }
  return CompareTexts(Text(a), Text(b));
}

}  // namespace contaparole
