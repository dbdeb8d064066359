// The global operator new is replaced so that a test can make the k-th
// allocation from now on fail, wherever it falls inside a command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "fake_form.h"
#include "temp_file.h"

// malloc and free pair up here; GCC cannot see that through the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
long allocationsBeforeFailure = -1;  // -1: never fail
}

void* operator new(std::size_t size) {
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace contaparole {
namespace {

using testing::TFakeForm;
using testing::TTempDir;
using Words = std::vector<std::string>;

TEST(AllocationFailureTest, ALoadGivesBothListsTheWordsOrNeither) {
  TTempDir dir;
  const std::string first = dir.Write("prima.txt", "casa\nmare\nsole\n");
  std::string many;
  for (int i = 0; i < 600; ++i) many += "parola" + std::string(1, static_cast<char>('a' + i % 26)) +
                                        std::string(1, static_cast<char>('a' + i / 26)) + "\n";
  const std::string second = dir.Write("seconda.txt", many);
  int failures = 0;
  for (long k = 0;; ++k) {
    TFakeForm form;
    form.Open(first);
    const Words before = TFakeForm::ItemsOf(form.List_Parole_Ripetute);
    allocationsBeforeFailure = k;
    try {
      form.Open(second);
    } catch (const std::bad_alloc&) {
      ++failures;
    }
    const bool failed = allocationsBeforeFailure == -1;
    allocationsBeforeFailure = -1;
    const Words left = TFakeForm::ItemsOf(form.List_Parole_Singole);
    const Words middle = TFakeForm::ItemsOf(form.List_Parole_Ripetute);
    // Whatever failed, the two lists hold the same words: all of the new
    // file's or none.
    ASSERT_EQ(left, middle) << "failing allocation " << k;
    ASSERT_TRUE(middle == before || middle.size() == 603u) << "failing allocation " << k;
    if (!failed) {
      ASSERT_EQ(middle.size(), 603u);
      break;  // the load needed fewer allocations than k: every stage was hit
    }
  }
  EXPECT_GT(failures, 10);
}

}  // namespace
}  // namespace contaparole
