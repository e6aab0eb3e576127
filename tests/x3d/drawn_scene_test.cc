#include "x3d/drawn_scene.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

namespace facetor {
namespace {

CornerBox boxOf(std::array<float, 3> low, std::array<float, 3> high) {
  CornerBox box;
  box.addCorner(low.data());
  box.addCorner(high.data());
  return box;
}

// The frame of the drawings users meet: its centre, its half size, the decimals that make the
// last digit a millionth of the extent at most, and whether the Top view comes first.
TEST(DrawnScene, FrameOfEveryKindOfDrawing) {
  struct Row {
    const char* name;
    CornerBox box;
    std::array<double, 3> origin;
    std::array<double, 3> centre;
    double half;
    int decimals;
    bool flat;
  };
  const Row rows[] = {
      {"an upright plate", boxOf({0, 0, 0}, {2, 0, 3}), {}, {1, 0, 1.5}, 1.5, 6, false},
      {"a floor plan", boxOf({0, 0, 0}, {10, 8, 0}), {}, {5, 4, 0}, 5, 5, true},
      {"a model 210 wide standing on z = 0",
       boxOf({-5, 0, 0}, {205, 95.5f, 80}),
       {},
       {100, 47.75, 40},
       105,
       5,
       false},
      {"2 mm",
       boxOf({0, 0, 0}, {0.002f, 0.001f, 0.0005f}),
       {},
       {0.001, 0.0005, 0.00025},
       0.001,
       9,
       false},
      {"20 km", boxOf({0, 0, 0}, {20000, 15000, 300}), {}, {10000, 7500, 150}, 10000, 5, true},
      {"far from the origin",
       boxOf({-0.5f, -0.25f, 0}, {0.5f, 0.25f, 0.5f}),
       {500000, 5400000, 100},
       {500000, 5400000, 100.25},
       0.5,
       6,
       false},
      {"one point", boxOf({5, 5, 5}, {5, 5, 5}), {}, {5, 5, 5}, 1, 6, false},
      {"no corner at all", CornerBox{}, {7, 8, 9}, {7, 8, 9}, 1, 6, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CornerOrigin origin;
    origin.relative = true;
    origin.at = row.origin;
    const DrawingFrame frame = DrawingFrame::of(row.box, origin);
    for (std::size_t a = 0; a < 3; ++a) {
      EXPECT_NEAR(frame.centre[a], row.centre[a], 1e-12 * std::fabs(row.centre[a]) + 1e-9);
      // Points are written relative to the centre, in the same box.
      if (!row.box.empty()) {
        EXPECT_NEAR(frame.low[a] + frame.high[a], 0, 1e-6 * frame.half);
      }
    }
    EXPECT_NEAR(frame.half, row.half, 1e-7 * row.half);
    EXPECT_EQ(frame.points.decimals, row.decimals);
    EXPECT_EQ(frame.flat(), row.flat);
  }
}

// Corners saturated at the float range still give a scene of finite numbers only, and no
// number is ever written as a negative zero.
TEST(DrawnScene, SaturatedCornersGiveFiniteNumbers) {
  CornerOrigin origin;
  origin.relative = true;
  const DrawingFrame frame =
      DrawingFrame::of(boxOf({-FLT_MAX, -FLT_MAX, 0}, {FLT_MAX, FLT_MAX, FLT_MAX}), origin);
  StringSink sink;
  {
    OutputBuffer out(sink);
    writeDrawingCentre(out, frame);
    writeDrawnSceneTail(out, frame, true, true);
    ASSERT_TRUE(out.finish());
  }
  const std::string& text = sink.text;
  EXPECT_NE(text.find("x:3.4028235e+38 y:3.4028235e+38 z:3.4028235e+38"), std::string::npos);
  int numbers = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t digit = i + (text[i] == '-');
    const bool starts = digit < text.size() && text[digit] >= '0' && text[digit] <= '9' &&
                        (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\'' ||
                         text[i - 1] == '\n' || text[i - 1] == ':');
    if (!starts) continue;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    ASSERT_EQ(error, std::errc{}) << text.substr(i, 20);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_FALSE(value == 0 && text[i] == '-') << text.substr(i, 20);
    ++numbers;
    i = static_cast<std::size_t>(end - text.data());
  }
  EXPECT_GT(numbers, 100);
  EXPECT_EQ(text.find("inf"), std::string::npos);
  EXPECT_EQ(text.find("nan"), std::string::npos);
}

}  // namespace
}  // namespace facetor
