#include "x3d/group_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace facetor {
namespace {

// The counted lines are indexLine's, also where the numbers gain a digit (9, 99, ... 999999),
// and each starts where indexTextOffset says.
TEST(GroupText, CountedIndexLinesAreIndexLines) {
  IndexLineCounter counter;
  std::int64_t triangles = 0;
  std::int64_t offset = 0;
  char counted[kIndexLineChars];
  char converted[kIndexLineChars];
  for (int k = 0; k < 400'000; ++k) {
    ASSERT_EQ(indexTextOffset(k), offset) << "triangle " << k;
    std::string expected(converted, indexLine(converted, triangles));
    ASSERT_EQ(std::string(counted, counter.next(counted)), expected) << "triangle " << k;
    offset += static_cast<std::int64_t>(expected.size());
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

// Repeated corners are copied from their earlier lines: the text is what formatting every
// corner gives, for lines short and long, in both scenes.
TEST(GroupText, PointLinesOfRepeatedCornersAreTheirOwnLines) {
  std::mt19937 random(7);
  const float kValues[] = {0.0f, 1.5f, -999.9885f, 3.4e38f, -1e-30f, 123456.7f, -2.5e12f};
  auto value = [&] { return kValues[random() % std::size(kValues)]; };
  std::vector<float> triangles;
  std::array<float, 3> corners[3];
  for (int t = 0; t < 3000; ++t) {
    // A quad's second triangle repeats corners 2 and 0, a fan's next one corners 0 and 2.
    std::array<float, 3> fresh = {value(), value(), value()};
    switch (t == 0 ? 0 : random() % 3) {
      case 0:
        for (auto& corner : corners) corner = {value(), value(), value()};
        break;
      case 1:
        corners[1] = corners[0];
        corners[0] = corners[2];
        corners[2] = corners[1];
        corners[1] = fresh;
        break;
      default:
        corners[1] = corners[2];
        corners[2] = fresh;
        break;
    }
    for (const auto& corner : corners) {
      triangles.insert(triangles.end(), corner.begin(), corner.end());
    }
  }
  DrawnPoints drawn;
  drawn.offset = {0.25, -1, 3};
  drawn.decimals = 9;
  const std::size_t count = triangles.size() / 9;
  for (const DrawnPoints* style : std::array<const DrawnPoints*, 2>{nullptr, &drawn}) {
    std::string expected;
    char line[kPointLineChars];
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
      const float* corner = &triangles[i];
      const char* end = style != nullptr ? formatDrawnPoint(line, corner, *style)
                                         : formatPoint(line, corner[0], corner[1], corner[2]);
      expected.append(line, static_cast<std::size_t>(end - line));
    }
    std::vector<char> text(count * kTriangleChars);
    std::int32_t halfSize = 0;
    const char* end = pointLines(text.data(), triangles.data(), count, halfSize, style);
    EXPECT_EQ(std::string(text.data(), static_cast<std::size_t>(end - text.data())), expected);
  }
}

}  // namespace
}  // namespace facetor
