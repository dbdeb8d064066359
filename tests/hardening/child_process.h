#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <functional>

namespace contaparole::testing {

// Runs `body` in a forked child, so that it may lower the limits of its
// process without touching the other tests.  EXPECT/ASSERT failures inside
// are printed by the child and fail the calling test.
inline void ExpectPassesInChild(const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    try {
      body();
      code = ::testing::Test::HasFailure() ? 1 : 0;
    } catch (const std::exception& e) {
      std::printf("unexpected exception in the child: %s\n", e.what());
      code = 2;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);  // no exit handlers: the parent's gtest and leak checks stay out
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are printed above";
}

}  // namespace contaparole::testing
