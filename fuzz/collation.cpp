// The order of the lists on three texts cut from the input, taken both as
// raw bytes and as the lists store them (repaired): a strict total order in
// which only identical texts are equal, and CollationKey never contradicts
// it.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "collation.h"
#include "text_repair.h"

namespace {

using contaparole::CollationKey;
using contaparole::CompareTexts;
using Triple = std::array<std::string, 3>;

int Sign(int c) { return (c > 0) - (c < 0); }

void CheckOrder(const Triple& t) {
  for (const std::string& a : t) {
    const std::string padded = a + std::string(16, 'z');
    FUZZ_CHECK(CollationKey(std::string_view(padded).substr(0, a.size()), /*padded=*/true) == CollationKey(a),
               "CollationKey read 16 bytes at once differs");
    for (const std::string& b : t) {
      const int ab = Sign(CompareTexts(a, b));
      FUZZ_CHECK(ab == -Sign(CompareTexts(b, a)), "CompareTexts is not antisymmetric");
      FUZZ_CHECK((ab == 0) == (a == b), "CompareTexts is 0 exactly for identical texts");
      if (CollationKey(a) < CollationKey(b))
        FUZZ_CHECK(ab < 0, "CollationKey(a) < CollationKey(b) but a does not come first");
      for (const std::string& c : t) {
        if (CompareTexts(a, b) < 0 && CompareTexts(b, c) < 0)
          FUZZ_CHECK(CompareTexts(a, c) < 0, "CompareTexts is not transitive");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider input(bytes, size);
  Triple raw;
  for (std::string& text : raw) text = input.ConsumeRandomLengthString(64);
  CheckOrder(raw);

  Triple stored;
  for (std::size_t i = 0; i < 3; ++i) stored[i] = contaparole::RepairUtf8(raw[i]);
  CheckOrder(stored);
  return 0;
}
