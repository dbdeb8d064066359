#pragma once

// Replaces the global operator new so that a test can make the k-th
// allocation from now on fail, wherever it falls.  Include it in one file of
// a test program only.
#include <atomic>
#include <cstdlib>
#include <new>

// malloc and free pair up here; GCC cannot see that through the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// How many allocations succeed before the next one fails; -1: never fail.
// Atomic: a load's reader thread allocates too (for a line longer than its
// room), and the one that fails may be its.
inline std::atomic<long> allocationsBeforeFailure = -1;

void* operator new(std::size_t size) {
  long left = allocationsBeforeFailure.load();
  while (left >= 0 && !allocationsBeforeFailure.compare_exchange_weak(left, left == 0 ? -1 : left - 1)) {
  }
  if (left == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
