#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "word_load.h"

namespace contaparole::testing {

// A way to load a file: how many workers, and how the file is cut.
struct TLoadWay {
  const char* name;
  std::size_t workers;
  TLoadSettings settings;
};
inline void PrintTo(const TLoadWay& way, std::ostream* out) { *out << way.name; }

// Every way a load may go: on one worker and on several, each with the file
// in one chunk and cut into chunks, reads and feeds of a few bytes, so that
// small files are cut everywhere.
inline std::vector<TLoadWay> LoadWays() {
  return {
      {"OneWorker", 1, {}},
      {"OneWorkerSmallChunks", 1, {13, 7, 5}},
      {"FourWorkers", 4, {}},
      {"FourWorkersSmallChunks", 4, {13, 7, 5}},
      {"SixteenWorkersTinyChunks", 16, {3, 2, 1}},
  };
}
inline std::string LoadWayName(const ::testing::TestParamInfo<TLoadWay>& info) { return info.param.name; }

}  // namespace contaparole::testing
