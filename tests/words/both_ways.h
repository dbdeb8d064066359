#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "word_file.h"

namespace contaparole {

// For test names and messages: "Inline" or "Ahead".
inline std::string ReadAheadName(TReadAhead readAhead) {
  switch (readAhead) {
    case TReadAhead::Never: return "Inline";
    case TReadAhead::Always: return "Ahead";
    case TReadAhead::Split: return "Split";
    case TReadAhead::Machine: break;
  }
  return "Machine";
}
inline void PrintTo(TReadAhead readAhead, std::ostream* out) { *out << ReadAheadName(readAhead); }

// The parameters of a suite that loads every way: on the calling thread
// alone, with a reader thread ahead of it, and in halves on two threads.
inline auto BothWays() { return ::testing::Values(TReadAhead::Never, TReadAhead::Always, TReadAhead::Split); }
inline std::string BothWaysName(const ::testing::TestParamInfo<TReadAhead>& info) {
  return ReadAheadName(info.param);
}

}  // namespace contaparole
