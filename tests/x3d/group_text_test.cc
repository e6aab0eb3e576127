#include "x3d/group_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace facetor {
namespace {

// The counted lines are indexLine's, also where the numbers gain a digit (9, 99, ... 999999).
TEST(GroupText, CountedIndexLinesAreIndexLines) {
  IndexLineCounter counter;
  std::int64_t triangles = 0;
  char counted[kIndexLineChars];
  char converted[kIndexLineChars];
  for (int k = 0; k < 400'000; ++k) {
    std::string expected(converted, indexLine(converted, triangles));
    ASSERT_EQ(std::string(counted, counter.next(counted)), expected) << "triangle " << k;
  }
}

// A counter started at any triangle goes on as one started at 0 that got there.
TEST(GroupText, CounterStartedAnywhereCountsOn) {
  for (std::int64_t first :
       std::initializer_list<std::int64_t>{0, 1, 3, 33, 34, 333, 3333, 33333, 123456, 3333333333}) {
    IndexLineCounter counter(first);
    std::int64_t triangles = first;
    char counted[kIndexLineChars];
    char converted[kIndexLineChars];
    for (int k = 0; k < 2000; ++k) {
      std::string expected(converted, indexLine(converted, triangles));
      ASSERT_EQ(std::string(counted, counter.next(counted)), expected)
          << "triangle " << first + k << " counted from " << first;
    }
  }
}

}  // namespace
}  // namespace facetor
