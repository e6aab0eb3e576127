#include "memory/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace facetor {
namespace {

constexpr std::size_t kPage = kLargePageBytes;
constexpr std::size_t kMostKept = kKeptLargePageBytes / kLargePageBytes;

// Takes whatever was kept before, so that a test starts with nothing kept, and gives it back
// at the end.
class NothingKept {
 public:
  NothingKept() {
    for (std::size_t i = 0; i < kMostKept; ++i) runs_.push_back(takeLargePages(kPage));
  }
  ~NothingKept() {
    for (void* run : runs_) giveLargePagesBack(run, kPage);
  }

 private:
  std::vector<void*> runs_;
};

// Pages given back serve the next buffers that fit them, as they were left, within the bound
// on what is kept; a buffer that no kept run holds takes new memory, all of it writable.
TEST(LargePagesTest, PagesGivenBackServeTheNextBuffers) {
  if (!kLargePagesAdvised) GTEST_SKIP() << "ordinary memory here";
  NothingKept before;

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

char* pageOf(void* data) {
  auto* bytes = static_cast<char*>(data);
  return bytes - (reinterpret_cast<std::uintptr_t>(bytes) % kPage);
}

// Buffers of a few eighths of a large page share one, each its own parts, until it is full; a
// page that no buffer takes any more is given back whole.
TEST(LargePagesTest, SmallerBuffersShareALargePage) {
  if (!kLargePagesAdvised) GTEST_SKIP() << "ordinary memory here";
  NothingKept before;
  constexpr std::size_t kPart = kLargePagePartBytes;
  auto* first = static_cast<char*>(takeLargePageParts(kPart));
  auto* second = static_cast<char*>(takeLargePageParts(kPart - 100));
  auto* larger = static_cast<char*>(takeLargePageParts(3 * kPart + 1));  // four parts
  char* const page = pageOf(first);
  EXPECT_EQ(pageOf(second), page);
  EXPECT_EQ(pageOf(larger), page);
  std::memset(first, 1, kPart);
  std::memset(second, 2, kPart);
  std::memset(larger, 3, 4 * kPart);
  EXPECT_EQ(first[kPart - 1], 1);
  EXPECT_EQ(second[kPart - 1], 2);

  // Two parts are left: three take another page.
  auto* other = static_cast<char*>(takeLargePageParts(3 * kPart));
  EXPECT_NE(pageOf(other), page);
  std::memset(other, 4, 3 * kPart);

  giveLargePagePartsBack(first, kPart);
  giveLargePagePartsBack(larger, 3 * kPart + 1);
  // A part given back serves again.
  auto* again = static_cast<char*>(takeLargePageParts(kPart));
  EXPECT_EQ(pageOf(again), page);
  giveLargePagePartsBack(again, kPart);
  giveLargePagePartsBack(second, kPart - 100);
  giveLargePagePartsBack(other, 3 * kPart);

  // The first page, empty, was given back whole and is kept (it was given back after the other).
  auto* whole = static_cast<char*>(takeLargePages(kPage));
  EXPECT_EQ(whole, page);
  EXPECT_EQ(whole[kPage / 2], 3);
  giveLargePagesBack(whole, kPage);
}

}  // namespace
}  // namespace facetor
