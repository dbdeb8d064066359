// Repair of arbitrary bytes: never crashes, always gives well-formed UTF-8,
// leaves well-formed text alone, never grows, and repairing twice changes
// nothing.  Well-formedness is judged by a validator written here from the
// definition of UTF-8, apart from the decoder the core uses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "text_repair.h"

namespace {

bool ReferenceWellFormed(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t more;
    char32_t cp, smallest;
    if ((lead & 0xE0) == 0xC0) {
      more = 1, cp = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      more = 2, cp = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      more = 3, cp = lead & 0x07, smallest = 0x10000;
    } else {
      return false;
    }
    if (i + more >= s.size()) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const bool wellFormed = ReferenceWellFormed(input);
  FUZZ_CHECK(contaparole::IsWellFormedUtf8(input) == wellFormed, "IsWellFormedUtf8 misjudges the input");

  const std::string repaired = contaparole::RepairUtf8(input);
  FUZZ_CHECK(ReferenceWellFormed(repaired), "repair left malformed UTF-8");
  FUZZ_CHECK(contaparole::IsWellFormedUtf8(repaired), "IsWellFormedUtf8 rejects repaired text");
  FUZZ_CHECK(repaired.size() <= input.size(), "repair made the text longer");
  if (wellFormed) FUZZ_CHECK(repaired == input, "repair changed well-formed text");
  FUZZ_CHECK(contaparole::RepairUtf8(repaired) == repaired, "repair is not idempotent");
  return 0;
}
