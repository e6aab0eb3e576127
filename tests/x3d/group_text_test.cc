#include "x3d/group_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace facetor {
namespace {

// The counted lines are indexLine's, also where the numbers gain a digit (9, 99, ... 999999).
TEST(GroupText, CountedIndexLinesAreIndexLines) {
  IndexLineCounter counter;
  std::int64_t triangles = 0;
  char counted[kFaceChars];
  char converted[kFaceChars];
  for (int k = 0; k < 400'000; ++k) {
    std::string expected(converted, indexLine(converted, triangles));
    ASSERT_EQ(std::string(counted, counter.next(counted)), expected) << "triangle " << k;
  }
}

}  // namespace
}  // namespace facetor
