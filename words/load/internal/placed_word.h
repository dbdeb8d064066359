#pragma once

#include <cstdint>

namespace contaparole {

// A word to count as it lies among a block's words: from `begin`, `size`
// bytes, with its HashText, so that counting it needs no other list.
struct TPlacedWord {
  std::uint64_t hash;
  std::uint32_t begin;
  std::uint32_t size;

  friend bool operator==(const TPlacedWord&, const TPlacedWord&) = default;
};

}  // namespace contaparole
