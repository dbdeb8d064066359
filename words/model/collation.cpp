#include "collation.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__) && defined(__x86_64__)
// The key of up to twelve elements given as one code a byte, first element
// first: elements 0 to 7 in `first`'s bytes, 8 to 11 in `second`'s low four.
std::uint64_t packCodes(std::uint64_t first, std::uint64_t second) {
  // Each step joins neighbouring fields, the earlier element above.
  std::uint64_t x = __builtin_bswap64(first);
  x = (x & 0x1F001F001F001F00) >> 3 | (x & 0x001F001F001F001F);
  x = (x & 0x03FF000003FF0000) >> 6 | (x & 0x000003FF000003FF);
  x = (x & 0x000FFFFF00000000) >> 12 | (x & 0x00000000000FFFFF);
  std::uint32_t y = __builtin_bswap32(static_cast<std::uint32_t>(second));
  y = (y & 0x1F001F00) >> 3 | (y & 0x001F001F);
  y = (y & 0x03FF0000) >> 6 | (y & 0x000003FF);
  return x << 24 | std::uint64_t{y} << 4;
}
#endif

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

std::uint64_t CollationKey(std::string_view text, [[maybe_unused]] bool padded) {
  // Five bits per element, most significant first, for the first twelve
  // elements: words are letters, and twelve of them leave few ties where
  // eight bytes left many.  0: the text has ended; 2 to 27: 'a' to 'z', an
  // accented vowel as its plain one; any other element stops the key, with 1
  // when it comes before 'a' (a digit run, a capital, a sign) and 28 when
  // after 'z' (a sign such as '~', or any other character past ASCII,
  // well-formed or not, which is not decoded).
  constexpr int kBits = 5;
  constexpr int kLast = 64 - 12 * kBits;
  constexpr std::uint64_t kBefore = 1, kAfter = 28;
  static constexpr auto kFolded = [] {
    std::array<unsigned char, 256> folded{};  // second byte after C3 -> plain vowel
    folded[0xA0] = 'a', folded[0xA8] = 'e', folded[0xA9] = 'e';
    folded[0xAC] = 'i', folded[0xB2] = 'o', folded[0xB9] = 'u';
    return folded;
  }();
  const auto letter = [](unsigned char c) { return std::uint64_t{c} - 'a' + 2; };
#if defined(__SSE2__) && defined(__x86_64__)
  // A word whose first twelve bytes (or all, when fewer) are plain letters,
  // the common case, is coded 16 bytes at once.
  if (padded) {
    const auto used = static_cast<int>(std::min<std::size_t>(text.size(), 12));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                          _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1)));
    if (std::countr_one(static_cast<unsigned>(_mm_movemask_epi8(letters))) >= used) {
      const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      const __m128i inText = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(used)), index);
      const __m128i codes = _mm_and_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('a' - 2)), inText);
      return packCodes(static_cast<std::uint64_t>(_mm_cvtsi128_si64(codes)),
                       static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(codes, codes))));
    }
  }
#endif
  std::uint64_t key = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  for (int shift = 64 - kBits; shift >= kLast && p < end; shift -= kBits) {
    const unsigned char c = *p;
    std::uint64_t code;
    if (c >= 'a' && c <= 'z') {
      code = letter(c);
      p += 1;
    } else if (c < 'a') {
      return key | kBefore << shift;
    } else if (c == 0xC3 && p + 1 < end && kFolded[p[1]] != 0) {
      code = letter(kFolded[p[1]]);
      p += 2;
    } else {
      return key | kAfter << shift;
    }
    key |= code << shift;
  }
  return key;
}

}  // namespace contaparole
