/*
 * Runs writeSceneTail for chosen half sizes and switch settings and checks the document lines it
 * produces. Both tests go through tail, which writes into a string and splits it into lines, and
 * then pick out lines by index. Those indexes rest on the three line counts below, so a line added
 * to or taken from the output means changing the counts first. One test varies the half size with
 * everything switched on, the other varies the switches at half size 3.
 */
#include "x3d/scene_tail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "documents.h"
#include "facetor/facetor.h"
#include "x3d/output_buffer.h"

namespace facetor {
namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t kBoxLines = 48;   // scale box and label
// Points 0 to 26 take one line each, so kFirstPoint + 27 is the first line after the point list.
constexpr std::size_t kFirstPoint = 7;  // the box's point 0
constexpr std::size_t kRotationLines = 11;  // with the empty line after it

// The buffer may still hold text until finish hands it to the sink, so sink.text is read only
// after that call.
Lines tail(std::int32_t t, bool scaleBox = true, bool rotation = true) {
  StringSink sink;
  OutputBuffer out(sink);
  writeSceneTail(out, t, scaleBox, rotation);
  EXPECT_TRUE(out.finish());
  return testing::documentLines(sink.text);
}

TEST(SceneTail, BoxPointsLabelAndViewpointsFollowTheHalfSize) {
  struct Row {
    std::int32_t t;
    std::vector<std::pair<std::size_t, std::string>> points;  // box point number, its line
    std::string label;
    std::string front;
    std::string corner;
  };
  // Derived values are multiples of t: for 3, the front viewpoint stands at 4t = 12.00, the corner
  // one at 2t = 6.00, and points 24 to 26 use 0.9t = 2.70, 0.8t = 2.40 and 0.05t = 0.15. The large
  // rows pin the rounding: 500000.01 rather than 500000.00 is what 0.05 held in single precision
  // gives when multiplied by 10000000, while the 0.9 and 0.8 products come out exact.
  const Row rows[] = {
      {3,
       {{0, "-3 3 3"}, {2, "-3 0 3"}, {11, "3 -3 -3"}, {12, "-1.50 -3 3"}, {16, "-3 -3 1.50"},
        {21, "3 -3 0"}, {24, "0 2.70 3"}, {25, "-0.15 2.70 2.40"}, {26, "0.15 2.70 2.40'/>"}},
       "x:3 y:3 z:3",
       "0 0 12.00",
       "-6.00 6.00 6.00"},
      {7,
       {{16, "-7 -7 3.50"}, {24, "0 6.30 7"}, {25, "-0.35 6.30 5.60"}},
       "x:7 y:7 z:7",
       "0 0 28.00",
       "-14.00 14.00 14.00"},
      {0,
       {{0, "0 0 0"}, {12, "0.00 0 0"}, {18, "0 0 0.00"}, {24, "0 0.00 0"},
        {25, "0.00 0.00 0.00"}, {26, "0.00 0.00 0.00'/>"}},
       "x:0 y:0 z:0",
       "0 0 0.00",
       "0.00 0.00 0.00"},
      {10000000,
       {{12, "-5000000.00 -10000000 10000000"}, {24, "0 9000000.00 10000000"},
        {25, "-500000.01 9000000.00 8000000.00"}, {26, "500000.01 9000000.00 8000000.00'/>"}},
       "x:10000000 y:10000000 z:10000000",
       "0 0 40000000.00",
       "-20000000.00 20000000.00 20000000.00"},
      {std::numeric_limits<std::int32_t>::max(),
       {{0, "-2147483647 2147483647 2147483647"}, {12, "-1073741823.50 -2147483647 2147483647"},
        {24, "0 1932735282.30 2147483647"}, {25, "-107374183.95 1932735282.30 1717986917.60"}},
       "x:2147483647 y:2147483647 z:2147483647",
       "0 0 8589934588.00",
       "-4294967294.00 4294967294.00 4294967294.00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.t);
    Lines lines = tail(row.t);
    // Fatal on purpose: the checks below index up to kBoxLines + 3, which a shorter document would
    // not have.
    ASSERT_EQ(lines.size(), kBoxLines + 5 + kRotationLines);
    for (const auto& [point, text] : row.points) {
      EXPECT_EQ(lines[kFirstPoint + point], text) << "point " << point;
    }
    const std::string t = std::to_string(row.t);
    EXPECT_EQ(lines[kFirstPoint + 27 + 6],
              "<Transform DEF='RightHandCoord' translation='" + t + " " + t + " " + t +
                  "' containerField='children'>");
    EXPECT_EQ(lines[kFirstPoint + 27 + 8],
              "<Text containerField='geometry' string='\"" + row.label + "\"'/>");
    EXPECT_EQ(lines[kBoxLines], "</Transform><!-- wholeObject End -->");
    EXPECT_EQ(lines[kBoxLines + 2],
              "<Viewpoint containerField='children' jump='true' fieldOfView='0.785' position='" +
                  row.front + "' description='\"Front/Before\"'/>");
    EXPECT_EQ(lines[kBoxLines + 3],
              "<Viewpoint containerField='children' jump='true' fieldOfView='0.785' position='" +
                  row.corner +
                  "' orientation='-0.529904 -0.819161 -0.219493 0.936324' "
                  "description='\"Front2\"'/>");
    // A zero half size must not turn the negated coordinates into minus zero, in whole or
    // two-decimal form.
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find("-0.00 "), std::string::npos) << line;
      EXPECT_EQ(line.find("-0 "), std::string::npos) << line;
    }
  }
}

TEST(SceneTail, BoxAndRotationFollowTheirSwitches) {
  struct Row {
    bool box, rotation;
  };
  const Row rows[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "box " << row.box << " rotation " << row.rotation);
    Lines lines = tail(3, row.box, row.rotation);
    // Five lines are written whatever the switches say, so the four rows expect 64, 16, 53 and 5
    // lines.
    EXPECT_EQ(lines.size(), (row.box ? kBoxLines : 0) + 5u + (row.rotation ? kRotationLines : 0));
    EXPECT_EQ(lines.front() == "<Transform DEF='ScaleBox' containerField='children'>", row.box);
    EXPECT_EQ(lines[row.box ? kBoxLines : 0], "</Transform><!-- wholeObject End -->");
    // The viewpoints derive from the half size whether or not the box is drawn.
    EXPECT_NE(lines[(row.box ? kBoxLines : 0) + 2].find("position='0 0 12.00'"),
              std::string::npos);
    // std::count compares whole lines, so the interpolator's opening line must appear exactly once
    // or not at all.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "<OrientationInterpolator DEF='ROTATOR'"),
              row.rotation ? 1 : 0);
  }
}

}  // namespace
}  // namespace facetor
