#include "collation.h"

#include <algorithm>
#include <array>

#include "utf8.h"

namespace contaparole {

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Weight of every byte that starts no character: after all code points.
constexpr std::uint32_t kStrayByteWeight = 0x110000;

struct Element {
  std::uint32_t weight = 0;    // primary: folded code point; '0' for digits
  std::uint8_t accent = 0;     // secondary: 0 plain, 1 grave, 2 acute
  std::string_view digits;     // a digit run without its leading zeros
  bool isDigits = false;
};

// Folds the accented vowels onto their plain letter.
void fold(char32_t cp, Element& e) {
  switch (cp) {
    case U'à': e.weight = 'a', e.accent = 1; return;
    case U'è': e.weight = 'e', e.accent = 1; return;
    case U'é': e.weight = 'e', e.accent = 2; return;
    case U'ì': e.weight = 'i', e.accent = 1; return;
    case U'ò': e.weight = 'o', e.accent = 1; return;
    case U'ù': e.weight = 'u', e.accent = 1; return;
    default: e.weight = cp, e.accent = 0; return;
  }
}

// Reads the next element at `at`; false at the end of the text.
bool nextElement(std::string_view s, std::size_t& at, Element& e) {
  if (at >= s.size()) return false;
  const auto c = static_cast<unsigned char>(s[at]);
  if (isDigit(c)) {
    std::size_t end = at;
    while (end < s.size() && isDigit(static_cast<unsigned char>(s[end]))) ++end;
    std::size_t first = at;
    while (first < end && s[first] == '0') ++first;
    e = Element{'0', 0, s.substr(first, end - first), true};
    at = end;
    return true;
  }
  const utf8::Step step = utf8::Decode(s, at);
  if (step.kind == utf8::Step::Character) {
    fold(step.codePoint, e);
    e.isDigits = false;
    at += step.length;
  } else {
    e = Element{kStrayByteWeight + c, 0, {}, false};
    at += 1;
  }
  return true;
}

int sign(bool less) { return less ? -1 : 1; }

int compareBytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);  // char_traits<char> compares as unsigned char
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareElementwise(std::string_view a, std::string_view b) {
  std::size_t atA = 0, atB = 0;
  int accentOrder = 0;
  Element ea, eb;
  for (;;) {
    const bool moreA = nextElement(a, atA, ea);
    const bool moreB = nextElement(b, atB, eb);
    if (!moreA || !moreB) {
      if (moreA != moreB) return moreA ? 1 : -1;
      break;
    }
    if (ea.weight != eb.weight) return sign(ea.weight < eb.weight);
    if (ea.isDigits) {
      if (ea.digits.size() != eb.digits.size())
        return sign(ea.digits.size() < eb.digits.size());
      if (const int c = ea.digits.compare(eb.digits)) return sign(c < 0);
    }
    if (accentOrder == 0 && ea.accent != eb.accent) accentOrder = sign(ea.accent < eb.accent);
  }
  if (accentOrder != 0) return accentOrder;
  return compareBytes(a, b);
}

}  // namespace

int CompareTexts(std::string_view a, std::string_view b) {
  // Most pairs differ at a plain ASCII letter after a common prefix; there
  // the first differing byte decides, and nothing needs decoding.
  const auto [endA, endB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  const std::size_t p = static_cast<std::size_t>(endA - a.begin());
  if (p == a.size() || p == b.size()) {
    if (a.size() == b.size()) return 0;
    // A proper prefix comes first, unless its end cuts a character that the
    // longer text completes.
    const std::string_view shorter = a.size() < b.size() ? a : b;
    if (shorter.empty() || static_cast<unsigned char>(shorter.back()) < 0x80)
      return a.size() < b.size() ? -1 : 1;
    return compareElementwise(a, b);
  }
  const auto ca = static_cast<unsigned char>(*endA), cb = static_cast<unsigned char>(*endB);
  const bool inDigits = p > 0 && isDigit(static_cast<unsigned char>(a[p - 1]));
  if (ca < 0x80 && cb < 0x80 && !isDigit(ca) && !isDigit(cb) && !inDigits) return sign(ca < cb);
  return compareElementwise(a, b);
}

std::uint64_t CollationKey(std::string_view text) {
  // One byte per element, most significant first: the plain weight of a
  // simple element, then a stop.  A digit run writes its weight '0' and
  // stops; any other character past ASCII writes 0x80 and stops; a text that
  // ends leaves zeros.  ASCII and the six accented vowels are read straight
  // from the bytes; every other character past ASCII, well-formed or not,
  // weighs 0x80 or more, so it stops the key without being decoded.
  static constexpr auto kFolded = [] {
    std::array<unsigned char, 256> folded{};  // second byte after C3 -> plain vowel
    folded[0xA0] = 'a', folded[0xA8] = 'e', folded[0xA9] = 'e';
    folded[0xAC] = 'i', folded[0xB2] = 'o', folded[0xB9] = 'u';
    return folded;
  }();
  std::uint64_t key = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  for (int shift = 56; shift >= 0 && p < end; shift -= 8) {
    const unsigned char c = *p;
    std::uint64_t weight;
    if (c < 0x80) {
      if (isDigit(c)) return key | std::uint64_t{'0'} << shift;
      weight = c;
      p += 1;
    } else if (c == 0xC3 && p + 1 < end && kFolded[p[1]] != 0) {
      weight = kFolded[p[1]];
      p += 2;
    } else {
      return key | std::uint64_t{0x80} << shift;
    }
    key |= weight << shift;
  }
  return key;
}

}  // namespace contaparole
