#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property aborts, so libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition, what)                                              \
  do {                                                                           \
    if (!(condition)) {                                                          \
      std::fprintf(stderr, "FUZZ_CHECK failed: %s\n  %s (%s:%d)\n", what,        \
                   #condition, __FILE__, __LINE__);                              \
      std::abort();                                                              \
    }                                                                            \
  } while (0)
