/*
 * Writes and reads list texts made of a bracketed number and a word. The reader accepts just the
 * spellings the writer yields, so a text that parses can be rebuilt byte for byte from its two
 * parts. Comparing works on the parts and builds no text.
 */
#include "count_entry.h"

#include "collation.h"

namespace contaparole {

namespace {

constexpr std::string_view kOpen = "[ ";
constexpr std::string_view kClose = " ] ";

// "[ " + FormatCount(n) + " ] " + rest, split into n and rest.
bool splitOnce(std::string_view text, std::uint32_t& number, std::string_view& rest) {
  if (!MayBeCountEntry(text)) return false;
  std::size_t end = kOpen.size();
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  const std::string_view digits = text.substr(kOpen.size(), end - kOpen.size());
  if (digits.size() < 3 || digits.size() > 10) return false;
  // Zeros pad to three digits and no further: "007" passes, "0123" is refused because 123 is
  // written "123".
  if (digits.size() > 3 && digits[0] == '0') return false;
  std::uint64_t value = 0;
  for (const char d : digits) value = value * 10 + static_cast<unsigned>(d - '0');
  if (value >= UINT32_MAX) return false;
  if (text.substr(end, kClose.size()) != kClose) return false;
  number = static_cast<std::uint32_t>(value);
  rest = text.substr(end + kClose.size());
  return true;
}

}  // namespace

std::string_view CountEntriesFrom() { return kOpen; }
// Needs no closing bracket: the digit runs settle the order, and 4294967294 is the largest number
// that splitOnce accepts.
std::string_view CountEntriesBefore() { return "[ 4294967295"; }

std::string FormatCount(std::uint32_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return digits;
}

std::string CountPrefix(std::uint32_t number) {
  std::string prefix(kOpen);
  prefix += FormatCount(number);
  prefix += kClose;
  return prefix;
}

std::string CountEntry(std::uint32_t number, std::string_view word) {
  std::string entry = CountPrefix(number);
  entry += word;
  return entry;
}

bool ParseCountEntry(std::string_view text, std::uint32_t& number, std::string_view& word) {
  std::uint32_t innerNumber;
  std::string_view innerWord;
  if (!splitOnce(text, number, word)) return false;
  // "[ 003 ] [ 004 ] casa" gives false, but number and word have been overwritten by then.
  return !splitOnce(word, innerNumber, innerWord);
}

int CompareCountEntries(std::uint32_t numberA, std::string_view wordA, std::uint32_t numberB,
                        std::string_view wordB) {
  if (numberA != numberB) return numberA < numberB ? -1 : 1;
  return CompareTexts(wordA, wordB);
}

}  // namespace contaparole
