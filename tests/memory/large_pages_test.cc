#include "memory/large_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace facetor {
namespace {

constexpr std::size_t kPage = kLargePageBytes;
constexpr std::size_t kMostKept = kKeptLargePageBytes / kLargePageBytes;

// Pages given back serve the next buffers that fit them, as they were left, within the bound
// on what is kept; a buffer that no kept run holds takes new memory, all of it writable.
TEST(LargePagesTest, PagesGivenBackServeTheNextBuffers) {
  if (!kLargePagesAdvised) GTEST_SKIP() << "ordinary memory here";
  // Whatever earlier tests left kept is taken for good, so that none is kept now.
  static std::vector<void*> earlier;
  for (std::size_t i = 0; i < kMostKept; ++i) earlier.push_back(takeLargePages(kPage));

  std::vector<char*> first;
  for (std::size_t i = 0; i < kMostKept + 4; ++i) {
    first.push_back(static_cast<char*>(takeLargePages(kPage)));
    std::memset(first.back(), static_cast<int>(i + 1), kPage);
  }
  for (char* run : first) giveLargePagesBack(run, kPage);

  auto* larger = static_cast<char*>(takeLargePages(2 * kPage));
  EXPECT_EQ(larger[0], 0);  // new memory reads as zeros
  EXPECT_EQ(larger[2 * kPage - 1], 0);
  std::memset(larger, 1, 2 * kPage);
  giveLargePagesBack(larger, 2 * kPage);

  std::size_t reused = 0;
  for (std::size_t i = 0; i < kMostKept + 4; ++i) {
    auto* run = static_cast<char*>(takeLargePages(kPage));
    if (run[0] != 0) {
      ++reused;
      EXPECT_EQ(run[kPage - 1], run[0]);
    }
    std::memset(run, 0, kPage);
    first[i] = run;
  }
  EXPECT_EQ(reused, kMostKept);
  for (char* run : first) giveLargePagesBack(run, kPage);
}

}  // namespace
}  // namespace facetor
