/*
 * Builds small drawings in memory, has writeColorGroups turn them into one group per color of the
 * table, and compares the written lines and the returned result with literal ones. The writer
 * reads the drawing twice for a color: an index pass that counts the triangles and writes their
 * index lines, then a point pass that writes the coordinates. A test fills an X3dStage with the
 * drawing and its colors before the call. Where the two passes must see different text, a
 * ChangingSource swaps it between read-throughs, and its ReadLog shows how far the reading went.
 */
#include "x3d/color_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dxf_writer.h"
#include "test_streams.h"
#include "x3d_stage.h"

namespace facetor {
namespace {

using testing::ChangingSource;
using testing::documentLines;
using testing::FailingSink;
using testing::ReadLog;
using testing::X3dStage;
using tools::Corner;
using tools::DxfWriter;
using Lines = std::vector<std::string>;

using Face = std::array<Corner, 4>;

// Corner 3 repeats corner 2, which makes this face one triangle; kQuad has four different corners
// and gives two. They lie at the heights 0 and 1, so their points can be told apart in the output.
constexpr Face kTriangle = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}};
constexpr Face kQuad = {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};

// A face of `color` whose corner coordinates come axis by axis (10, 11, 12, 13, 20, ...): its
// second corner code line reads 11 where 20 belongs.
DxfWriter& axisByAxisFace(DxfWriter& dxf, std::string_view color) {
  static constexpr std::array<std::string_view, 12> kCodes = {
      "10", "11", "12", "13", "20", "21", "22", "23", "30", "31", "32", "33"};
  return dxf.rawFace("62", color, {"1.0"}, kCodes);
}

// The last line leaves the coordIndex attribute open: index lines follow it directly, and the line
// "'>" that ends the attribute is added by the tests.
Lines groupOpening(int color) {
  return {"<Transform DEF='Color" + std::to_string(color) + "Group'><Shape>",
          "<IndexedFaceSet solid='false' coordIndex='"};
}

// The first line ends the point attribute, so it has to come right after the last point line.
Lines groupClosing(int color) {
  return {"'/>",
          "</IndexedFaceSet>",
          "<Appearance><ProtoInstance name='dxfColor" + std::to_string(color) +
              "' containerField='material'/>",
          "</Appearance>",
          "</Shape>",
          "</Transform>"};
}

Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Counts line feeds, so a CRLF text gives the same number as an LF one, and a last line without a
// line feed would not count.
std::int32_t lineCount(const std::string& text) {
  return static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ColorGroups, QuadsGiveTwoTrianglesUnlessCornerThreeRepeatsCornerTwo) {
  struct Row {
    const char* name;
    Face face;
    Lines indices;
    Lines points;
  };
  // Corners 2 and 3 must agree on all three axes to make a triangle. The third row differs by 0.5
  // in z alone and still gives two triangles; the last gives two although its first has no area.
  const Row rows[] = {
      {"quad", {{{0, 0, 0}, {2, 0, 0}, {2, 0, 3}, {0, 0, 3}}},
       {"0 1 2 -1", "3 4 5 -1"},
       {"0.00000 0.00000 0.00000", "-2.00000 0.00000 0.00000", "-2.00000 3.00000 0.00000",
        "-2.00000 3.00000 0.00000", "0.00000 3.00000 0.00000", "0.00000 0.00000 0.00000"}},
      {"triangle: corner 3 repeats corner 2", {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {7, 8, 9}}},
       {"0 1 2 -1"},
       {"-1.00000 3.00000 -2.00000", "-4.00000 6.00000 -5.00000", "-7.00000 9.00000 -8.00000"}},
      {"corners 2 and 3 differ only in z", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0.5f}}},
       {"0 1 2 -1", "3 4 5 -1"},
       {"0.00000 0.00000 0.00000", "-1.00000 0.00000 0.00000", "-1.00000 0.00000 -1.00000",
        "-1.00000 0.00000 -1.00000", "-1.00000 0.50000 -1.00000", "0.00000 0.00000 0.00000"}},
      {"corners 0 and 1 coincide: nothing is dropped",
       {{{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
       {"0 1 2 -1", "3 4 5 -1"},
       {"0.00000 0.00000 0.00000", "0.00000 0.00000 0.00000", "-1.00000 0.00000 -1.00000",
        "-1.00000 0.00000 -1.00000", "0.00000 0.00000 -1.00000", "0.00000 0.00000 0.00000"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (bool crlf : {true, false}) {
      X3dStage x3d;
      x3d.drawing(DxfWriter(crlf).begin().face(7, row.face).end().text());
      x3d.colors({7});
      ColorGroupsResult result = writeColorGroups(x3d.faces(), x3d.table, x3d.kDxfPath, x3d.out);
      ASSERT_TRUE(result);
      EXPECT_EQ(x3d.lines(), concat({groupOpening(7), row.indices, {"'>", "<Coordinate point='"},
                                     row.points, groupClosing(7)}));
      // One index line stands for one triangle, so the row's index lines also give the expected
      // count.
      EXPECT_EQ(result.triangles, static_cast<std::int64_t>(row.indices.size()));
    }
  }
}

// The faces alternate in the drawing while the groups follow the table, 1 before 5. Indices start
// again at 0 in each group: color 1 has three triangles and ends at 8, color 5 has two quads, so
// four triangles, and ends at 11.
TEST(ColorGroups, InterleavedColorsFormOneGroupEachInTableOrder) {
  DxfWriter dxf;
  dxf.begin().face(5, kQuad).face(1, kTriangle).face(5, kQuad).face(1, kTriangle);
  dxf.face(1, kTriangle).end();
  X3dStage x3d;
  x3d.drawing(dxf.text());
  x3d.colors({1, 5});
  ColorGroupsResult result = writeColorGroups(x3d.faces(), x3d.table, x3d.kDxfPath, x3d.out);
  ASSERT_TRUE(result);

  // The height is the middle number of a written point: 0 for these triangles, 1 for the quads
  // below.
  const Lines lowPoints = {"0.00000 0.00000 0.00000", "-1.00000 0.00000 0.00000",
                           "-1.00000 0.00000 -1.00000"};
  const Lines highPoints = {"0.00000 1.00000 0.00000",   "-1.00000 1.00000 0.00000",
                            "-1.00000 1.00000 -1.00000", "-1.00000 1.00000 -1.00000",
                            "0.00000 1.00000 -1.00000",  "0.00000 1.00000 0.00000"};
  EXPECT_EQ(x3d.lines(),
            concat({groupOpening(1), {"0 1 2 -1", "3 4 5 -1", "6 7 8 -1", "'>"},
                    {"<Coordinate point='"}, lowPoints, lowPoints, lowPoints, groupClosing(1),
                    groupOpening(5), {"0 1 2 -1", "3 4 5 -1", "6 7 8 -1", "9 10 11 -1", "'>"},
                    {"<Coordinate point='"}, highPoints, highPoints, groupClosing(5)}));
  // Three triangles of color 1 and two for each quad of color 5: 3 + 2 * 2.
  EXPECT_EQ(result.triangles, 7);
  // The last pass read the whole file, up to its EOF line.
  EXPECT_EQ(x3d.dxf.lineNo(), 4 + 5 * 30 + 4);
}

// The sign counts, not the magnitude: -5.0 loses to 2.7, and a drawing wholly below zero gives 0,
// not a negative size. The fraction is cut off, not rounded, and a height beyond 32 bits is held
// at the largest integer.
TEST(ColorGroups, HalfSizeIsTheIntegerPartOfTheLargestZ) {
  struct Row {
    const char* name;
    std::vector<float> z;  // one triangle per value, all corners at that height
    std::int32_t halfSize;
  };
  // 2147483520 is the largest float below 2^31, where neighboring floats are 128 apart, so it
  // still converts exactly. The next one, 2147483648, is one more than the 32-bit maximum and is
  // clamped.
  const Row rows[] = {
      {"2.7 and -5.0", {2.7f, -5.0f}, 2},
      {"all zero", {0.0f, 0.0f}, 0},
      {"below one", {0.9f}, 0},
      {"all negative", {-3.5f}, 0},
      {"just below the 32-bit limit", {2147483520.0f}, 2147483520},
      {"at the 32-bit limit", {2147483648.0f}, std::numeric_limits<std::int32_t>::max()},
      {"the largest float", {3.4e38f, 1.0f}, std::numeric_limits<std::int32_t>::max()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DxfWriter dxf;
    dxf.begin();
    for (float z : row.z) dxf.face(3, {{{0, 0, z}, {1, 0, z}, {1, 1, z}, {1, 1, z}}});
    X3dStage x3d;
    x3d.drawing(dxf.end().text());
    x3d.colors({3});
    ColorGroupsResult result = writeColorGroups(x3d.faces(), x3d.table, x3d.kDxfPath, x3d.out);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.halfSize, row.halfSize);
  }
}

TEST(ColorGroups, CoordinatesBeyondTheFloatRangeBecomeTheLargestFloat) {
  DxfWriter dxf;
  // The first three values are x, y and z of corner 0 and the other coordinates are 0. Corners 2
  // and 3 therefore coincide, and the face is one triangle.
  dxf.begin().rawFace("62", "1", {"1e39", "-1e400", "5", "0"});
  X3dStage x3d;
  x3d.drawing(dxf.end().text());
  x3d.colors({1});
  ASSERT_TRUE(writeColorGroups(x3d.faces(), x3d.table, x3d.kDxfPath, x3d.out));
  const std::string largest = "340282346638528859811704183484516925440.00000";
  Lines lines = x3d.lines();
  // Opening, index line, the two lines that lead to the points, three points and closing: 14
  // lines, with the first point at index 5.
  ASSERT_EQ(lines.size(), 2u + 1u + 2u + 3u + 6u);
  // x and y change sign on the way out, so the clamped x ends up negative and the clamped negative
  // y positive.
  EXPECT_EQ(lines[5], "-" + largest + " 5.00000 " + largest);
  EXPECT_EQ(lines[6], "0.00000 0.00000 0.00000");
}

TEST(ColorGroups, CornerCodesOutOfOrderStopTheDocumentWithItsDiagnostics) {
  DxfWriter dxf;
  axisByAxisFace(dxf.begin(), "4").end();
  X3dStage x3d;
  ReadLog log;
  x3d.drawing(dxf.text(), &log);
  x3d.colors({4, 6});
  ColorGroupsResult result = writeColorGroups(x3d.faces(), x3d.table, x3d.kDxfPath, x3d.out);
  EXPECT_EQ(result.failure, Failure::CornerMismatch);
  EXPECT_EQ(result.number, 11);
  EXPECT_EQ(result.line, 13);
  EXPECT_EQ(log.readThroughs, 1);  // nothing is read after the index pass that failed
  EXPECT_EQ(x3d.lines(), (Lines{"</Transform><!-- wholeObject End -->", "",
                                "<!-- Wrong COORDS|VERTICES code 11 -->",
                                "<!-- in.dxf, line 13 -->"}));
}

TEST(ColorGroups, CornerCodesBrokenOnlyInThePointPassStopTheDocumentThere) {
  // The drawing is rewritten between the two passes of color 4: the point pass finds the
  // second face laid out axis by axis.
  DxfWriter good;
  good.begin().face(4, kTriangle).face(4, kQuad).end();
  DxfWriter changed;
  axisByAxisFace(changed.begin().face(4, kTriangle), "4").end();
  X3dStage x3d;
  ReadLog log;
  // The 1 gives the good text to the index pass only; the point pass is the second read-through
  // and gets the changed one.
  x3d.drawing(std::make_unique<ChangingSource>(good.text(), 1, changed.text(), &log));
  x3d.colors({4, 6});
  ColorGroupsResult result = writeColorGroups(x3d.faces(), x3d.table, x3d.kDxfPath, x3d.out);
  EXPECT_EQ(result.failure, Failure::CornerMismatch);
  EXPECT_EQ(result.number, 11);
  EXPECT_EQ(result.line, 4 + 30 + 9);
  EXPECT_EQ(log.readThroughs, 2);
  // The index pass's lines and the first face's points stay; the diagnostics follow.
  EXPECT_EQ(x3d.lines(),
            concat({groupOpening(4), {"0 1 2 -1", "3 4 5 -1", "6 7 8 -1", "'>"},
                    {"<Coordinate point='", "0.00000 0.00000 0.00000", "-1.00000 0.00000 0.00000",
                     "-1.00000 0.00000 -1.00000"},
                    {"</Transform><!-- wholeObject End -->", "",
                     "<!-- Wrong COORDS|VERTICES code 11 -->", "<!-- in.dxf, line 43 -->"}}));
}

// The index lines are already written when the point pass counts, so a difference means indices
// that do not match the points that follow.
TEST(ColorGroups, PassesThatCountDifferentTrianglesFailWithTheColor) {
  struct Row {
    const char* name;
    std::string first;     // what the early read-throughs find
    int firstReadThroughs;
    std::string later;     // what the drawing holds from then on
    std::int32_t color;    // the color whose passes disagree
    int readThroughs;      // all read-throughs: none after the failing color
  };
  DxfWriter twoQuads, threeQuads, mixedBefore, mixedAfter, noColor1;
  twoQuads.begin().face(1, kQuad).face(1, kQuad).end();
  threeQuads.begin().face(1, kQuad).face(1, kQuad).face(1, kQuad).end();
  mixedBefore.begin().face(1, kQuad).face(2, kTriangle).face(5, kQuad).end();
  mixedAfter.begin().face(1, kQuad).face(2, kQuad).face(5, kQuad).end();
  noColor1.begin().face(2, kQuad).end();
  // In the second row three read-throughs get the early text: both passes of color 1 and the index
  // pass of color 2. That pass counts 1 triangle, the point pass after it 2. In the last two rows
  // one pass finds no face of color 1 at all, which is a mismatch too: 4 against 0, then 0 against
  // 4.
  const Row rows[] = {
      {"a face more in the point pass", twoQuads.text(), 1, threeQuads.text(), 1, 2},
      {"a quad that was a triangle", mixedBefore.text(), 3, mixedAfter.text(), 2, 4},
      {"faces gone from the point pass", twoQuads.text(), 1, noColor1.text(), 1, 2},
      {"faces new in the point pass", noColor1.text(), 1, twoQuads.text(), 1, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    X3dStage x3d;
    ReadLog log;
    x3d.drawing(std::make_unique<ChangingSource>(row.first, row.firstReadThroughs, row.later,
                                                 &log));
    x3d.colors({1, 2, 5});
    ColorGroupsResult result = writeColorGroups(x3d.faces(), x3d.table, x3d.kDxfPath, x3d.out);
    EXPECT_EQ(result.failure, Failure::CountMismatch);
    EXPECT_EQ(result.number, row.color);
    // The failing pass has read to the end of the later text, so the reported line is its line
    // count, such as 38 for a drawing of one face.
    EXPECT_EQ(result.line, lineCount(row.later));
    EXPECT_EQ(log.readThroughs, row.readThroughs);
    Lines lines = x3d.lines();
    // No group after the failing color's.
    const std::string next = "<Transform DEF='Color" + std::to_string(row.color == 1 ? 2 : 5);
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.starts_with(next); }));
  }
}

TEST(ColorGroups, ASinkThatFailsStopsTheReadingAfterTheColorBeingWritten) {
  // Color 1 alone fills the buffer several times over, so the sink refuses a block in the
  // middle of its point pass; colors 2 and 3 are not read at all.
  DxfWriter dxf;
  dxf.begin();
  // The six point lines of a quad take 24, 25, 26, 26, 25 and 24 bytes with their line feeds, 150
  // together. The points alone thus come to about two buffers.
  const std::size_t faces = 2 * OutputBuffer::kBufferBytes / 150;  // 150 bytes of points each
  for (std::size_t i = 0; i < faces; ++i) dxf.face(1, kQuad);
  dxf.face(2, kQuad).face(3, kTriangle).end();

  for (std::size_t capacity : {std::size_t{0}, std::size_t{1000}}) {
    SCOPED_TRACE(capacity);
    X3dStage x3d;
    ReadLog log;
    x3d.drawing(dxf.text(), &log);
    x3d.colors({1, 2, 3});
    FailingSink sink(capacity);
    OutputBuffer out(sink);
    ColorGroupsResult result = writeColorGroups(x3d.faces(), x3d.table, x3d.kDxfPath, out);
    EXPECT_EQ(result.failure, Failure::WriteFailed);
    // The refusal ends the work between colors, not inside a pass: color 1 still gets both of its
    // passes.
    EXPECT_EQ(log.readThroughs, 2);
    EXPECT_FALSE(out.finish());
    EXPECT_TRUE(sink.refused);
    EXPECT_EQ(sink.offeredAfterRefusal, 0);  // nothing is offered once a block was refused
    EXPECT_EQ(sink.text.size(), capacity);
  }

  // The same drawing into a sink that takes everything: all three colors are read.
  X3dStage x3d;
  ReadLog log;
  x3d.drawing(dxf.text(), &log);
  x3d.colors({1, 2, 3});
  ColorGroupsResult result = writeColorGroups(x3d.faces(), x3d.table, x3d.kDxfPath, x3d.out);
  ASSERT_TRUE(result);
  // Two triangles per face of color 1, two for the quad of color 2 and one for the triangle of
  // color 3.
  EXPECT_EQ(result.triangles, static_cast<std::int64_t>(2 * faces + 3));
  EXPECT_EQ(log.readThroughs, 6);
}

TEST(ColorGroups, AColorNoPassFindsWritesNoGroup) {
  X3dStage x3d;
  x3d.drawing(DxfWriter().begin().face(2, kTriangle).end().text());
  // Both passes of color 9 count zero triangles, so they agree and the call succeeds.
  x3d.colors({2, 9});  // 9: a color the survey of another file might have found
  ColorGroupsResult result = writeColorGroups(x3d.faces(), x3d.table, x3d.kDxfPath, x3d.out);
  ASSERT_TRUE(result);
  Lines lines = x3d.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "</Transform>");
  // Each group has one such line at the end of its indices, so one line means one group.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "'>"), 1);
  EXPECT_EQ(result.triangles, 1);
}

}  // namespace
}  // namespace facetor
