/*
 * Checks readAnyLayout from group pairs to colored triangles. Small builders put a drawing
 * together as a list of code and value pairs, textOf or binaryOf turns the list into bytes, and
 * readBytes reads them and sorts the triangles by color. The first tests compare these triangles,
 * or the failure and its place, with values worked out by hand. The last two take random drawings
 * from fixed seeds, read each in two or more ways and demand equal summaries from summaryOf, so
 * there one reading serves as the expected result of another.
 */
#include "dxf/any_layout_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dxf/group_pairs.h"
#include "temp_dir.h"
#include "test_streams.h"

namespace facetor {
namespace {

using testing::ChangingSource;
using testing::TricklingSource;

// One group of a DXF drawing. The value stays text even for numbers; binaryOf decides from the
// code how it is stored.
struct Pair {
  int code;
  std::string value;
};
using Pairs = std::vector<Pair>;
using Triangle = std::array<float, 9>;
using ByColor = std::map<int, std::vector<Triangle>>;

// Joins two runs of pairs in reading order; the left one is taken by value, so a drawing used in
// several rows stays as it was.
Pairs operator+(Pairs a, const Pairs& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string textOf(const Pairs& pairs) {
  std::string text;
  for (const Pair& p : pairs) text += std::to_string(p.code) + "\r\n" + p.value + "\r\n";
  return text;
}

// The binary form of `pairs`: two-byte codes, or one-byte codes (255 escaping) as up to R12.
std::string binaryOf(const Pairs& pairs, bool oneByteCodes = false) {
  // The sentinel goes in front of the first pair and is part of the byte offsets that a binary
  // reading reports.
  std::string out(kBinaryDxfSentinel);
  // Appends the low `bytes` bytes of the value, lowest first: 330, which is 0x014A, becomes 4A 01
  // in two bytes.
  auto little = [&](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  for (const Pair& p : pairs) {
    const int c = p.code;
    if (!oneByteCodes) {
      little(static_cast<std::uint64_t>(c), 2);
    } else if (c >= 255) {
      // The byte 255 announces a two-byte code, so code 1001 is written as FF E9 03. Code 255
      // itself must take this way too, as its single byte would read as the escape.
      out += '\xff';
      little(static_cast<std::uint64_t>(c), 2);
    } else {
      out += static_cast<char>(c);
    }
    // From here the code alone decides the form of the value, as a binary pair carries no type. A
    // pair given to this function needs a value that fits its range: std::stod and std::stoi throw
    // on text that is no number.
    if ((c >= 10 && c <= 59) || (c >= 210 && c <= 239) || (c >= 1010 && c <= 1059)) {
      double value = std::stod(p.value);
      std::uint64_t bits;
      // Copies the bit pattern of the double, so the binary drawing holds exactly the value that
      // std::stod read from the text.
      std::memcpy(&bits, &value, 8);
      little(bits, 8);
    } else if ((c >= 60 && c <= 79) || (c >= 1060 && c <= 1070)) {
      // A negative number is sign-extended by the cast and then cut to its low bytes, which is its
      // two's complement form: the layer color -3 becomes FD FF.
      little(static_cast<std::uint64_t>(std::stoi(p.value)), 2);
    } else if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429)) {
      little(static_cast<std::uint64_t>(std::stoi(p.value)), 4);
    } else if (c >= 290 && c <= 299) {
      little(static_cast<std::uint64_t>(std::stoi(p.value)), 1);
    } else if (c >= 310 && c <= 319) {
      // A binary chunk has its length in one byte in front and no end mark, so a value may have at
      // most 255 characters: "binary" is written as 06 and its six letters.
      out += static_cast<char>(p.value.size());
      out += p.value;
    } else {
      // The remaining codes, handles such as 5 among them, are text ended by a zero byte.
      out += p.value;
      out += '\0';
    }
  }
  return out;
}

// A reading as the tests compare it. byColor has an entry only for a color that got a triangle,
// while `triangles` is the reader's own count.
struct Reading {
  AnyLayoutResult result;
  ByColor byColor;
  std::int64_t triangles = 0;
};

Reading readBytes(const std::string& bytes) {
  TrianglesByColor faces;
  Reading reading;
  reading.result = readAnyLayout(std::make_unique<ChangingSource>(bytes), faces);
  // Walks the lists of all 256 color numbers. The map entry is made inside the callback, so an
  // empty color leaves no key behind and expectNear can compare the number of colors.
  for (int color = 0; color < 256; ++color) {
    faces.byColor[static_cast<std::size_t>(color)].forEach([&](const float* t) {
      Triangle triangle;
      std::copy(t, t + 9, triangle.begin());
      reading.byColor[color].push_back(triangle);
    });
  }
  reading.triangles = faces.triangles;
  return reading;
}

Reading read(const Pairs& pairs) { return readBytes(textOf(pairs)); }

// What a reading found, in a form that compares whole.
std::string summaryOf(const AnyLayoutResult& result, const TrianglesByColor& faces) {
  // Two readings are equal when these strings are equal, and a failed comparison prints both. The
  // byte offset, the number of a failure and the origin are not in it, so a test that cares about
  // them compares them itself.
  std::string summary;
  auto add = [&](std::string_view label, std::int64_t value) {
    summary.append(" ").append(label).append(" ").append(std::to_string(value));
  };
  add("failure", static_cast<int>(result.failure));
  add("line", result.line);
  add("count", result.count);
  add("entities", result.contents.entities());
  // The types are added in the order in which they are given, so a different ranking also makes
  // the summaries differ.
  for (const TypeCount& type : result.contents.mostFrequent(DrawingContents::kMaxTypes)) {
    add(type.type, type.count);
  }
  for (const TypeCount& type : result.contents.acis()) add(type.type, type.count);
  const FacesLeftOut& left = result.contents.leftOut;
  add("met", result.contents.facesMet);
  add("unplaced", left.inUnplacedBlocks);
  add("hidden", left.onHiddenLayers);
  add("paper", left.inPaperSpace);
  add("edges", left.edgeRecords);
  add("triangles", faces.triangles);
  if (faces.origin.relative) {
    // The box kept as the corners came is that of a walk through them all, but for which zero
    // it holds where both were met: that depends on the order, and the scene never tells.
    CornerBox walked;
    // Builds the box a second time from the triangles that were kept, to hold against the one the
    // reader grew while reading. This is done only for relative readings.
    for (const TriangleList& list : faces.byColor) {
      list.forEach([&](const float* t) {
        for (int corner = 0; corner < 3; ++corner) walked.addCorner(t + 3 * corner);
      });
    }
    auto bitsOf = [](float value) {
      value += 0.0f;  // -0 as +0
      std::uint32_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      return bits;
    };
    for (std::size_t axis = 0; axis < 3; ++axis) {
      // An expectation rather than part of the string, so a wrong box is reported even when both
      // readings have the same wrong one.
      EXPECT_EQ(bitsOf(faces.box.low[axis]), bitsOf(walked.low[axis])) << "axis " << axis;
      EXPECT_EQ(bitsOf(faces.box.high[axis]), bitsOf(walked.high[axis])) << "axis " << axis;
      add("low", bitsOf(faces.box.low[axis]));
      add("high", bitsOf(faces.box.high[axis]));
    }
  }
  for (std::size_t color = 0; color < faces.byColor.size(); ++color) {
    faces.byColor[color].forEach([&](const float* t) {
      std::uint32_t bits[9];
      // Takes the corners as bits, so the comparison is exact: a difference in the last place
      // shows, and so does -0 against +0, which compare equal as floats.
      std::memcpy(bits, t, sizeof bits);
      add("color", static_cast<std::int64_t>(color));
      for (std::uint32_t b : bits) add("", b);
    });
  }
  return summary;
}

// Seventeen significant digits bring back the same double when the text is read, so a builder adds
// no rounding of its own; 0.1 is written as 0.10000000000000001.
std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

using Point = std::array<double, 3>;

// A 3DFACE with its corners; `extra` comes after the layer, before the corners.
Pairs face(const std::string& layer, const std::vector<Point>& corners, const Pairs& extra = {}) {
  Pairs pairs{{0, "3DFACE"}, {8, layer}};
  pairs = pairs + extra;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    for (int axis = 0; axis < 3; ++axis) {
      // The tens digit is the axis and the last digit the corner: the z of the third corner (axis
      // 2, i = 2) has code 32. At most four corners fit, and with three no pair of a fourth is
      // written.
      pairs.push_back({10 * (axis + 1) + static_cast<int>(i), number(corners[i][axis])});
    }
  }
  return pairs;
}

// Wraps LAYER entries made by layer() in a TABLES section that is closed again, so that other
// sections can follow.
Pairs layerTable(const Pairs& layers) {
  return Pairs{{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}} + layers +
         Pairs{{0, "ENDTAB"}, {0, "ENDSEC"}};
}

// A negative color turns the layer off and flag 1 freezes it; the tests hide faces in both ways.
Pairs layer(const std::string& name, int color, int flags = 0) {
  return {{0, "LAYER"}, {2, name}, {70, std::to_string(flags)}, {62, std::to_string(color)}};
}

// Ends the drawing as well as the section, so the layers and blocks that the entities refer to are
// put in front of it.
Pairs entities(const Pairs& content) {
  return Pairs{{0, "SECTION"}, {2, "ENTITIES"}} + content + Pairs{{0, "ENDSEC"}, {0, "EOF"}};
}

// Writes seven pairs before the content and one after it; the line expected for the recursive
// block below counts on that. The base point is the one that lands on the insertion point.
Pairs block(const std::string& name, Point base, const Pairs& content) {
  return Pairs{{0, "BLOCK"},
               {8, "0"},
               {2, name},
               {70, "0"},
               {10, number(base[0])},
               {20, number(base[1])},
               {30, number(base[2])}} +
         content + Pairs{{0, "ENDBLK"}};
}

Pairs blocks(const Pairs& content) {
  return Pairs{{0, "SECTION"}, {2, "BLOCKS"}} + content + Pairs{{0, "ENDSEC"}};
}

// Writes six pairs and then `extra`, which carries what a row varies: scales (41 to 43), angle
// (50), columns and rows (70, 71) with their spacing (44, 45), extrusion (210 to 230), color or
// paper space.
Pairs insert(const std::string& name, const std::string& layerName, Point at,
             const Pairs& extra = {}) {
  return Pairs{{0, "INSERT"},       {8, layerName},      {2, name},
               {10, number(at[0])}, {20, number(at[1])}, {30, number(at[2])}} +
         extra;
}

// Narrows to float, the type in which the reader hands out its corners.
Triangle triangle(Point a, Point b, Point c) {
  return {float(a[0]), float(a[1]), float(a[2]), float(b[0]), float(b[1]),
          float(b[2]), float(c[0]), float(c[1]), float(c[2])};
}

// Compares the colors, and within each color the triangles in order and corner by corner, so a
// triangle with its corners rotated fails. The tolerance leaves room for turned blocks, where the
// cosine of 90 degrees is not exactly 0. The ASSERT macros leave only this function, so the
// calling test goes on.
void expectNear(const ByColor& actual, const ByColor& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (const auto& [color, triangles] : expected) {
    SCOPED_TRACE("color " + std::to_string(color));
    ASSERT_EQ(actual.count(color), 1u);
    const std::vector<Triangle>& got = actual.at(color);
    ASSERT_EQ(got.size(), triangles.size());
    for (std::size_t t = 0; t < got.size(); ++t) {
      for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(got[t][i], triangles[t][i], 1e-5) << t;
    }
  }
}

// Twelve different coordinates, so a swapped axis or corner shows at once. The four points lie on
// one line: the tests that use them also rely on faces without area being kept.
const Point kA{1, 2, 3};
const Point kB{4, 5, 6};
const Point kC{7, 8, 9};
const Point kD{10, 11, 12};

TEST(AnyLayoutReaderTest, FacesInAnyLayoutWithTheirColors) {
  // OFF is off by its negative color, FROZEN is frozen by its flag, and Mixed is spelled in
  // another case than the face that names it.
  const Pairs layers =
      layerTable(layer("RED", 1) + layer("OFF", -3) + layer("FROZEN", 4, 1) + layer("Mixed", 6));
  struct Row {
    const char* name;
    Pairs entity;
    ByColor expected;
  };
  // Holds a true color (420) and a number in the extended data in front of the color that should
  // count. The expected color is 5, so neither of them may take its place.
  const Pairs modern{{5, "2A"},     {330, "1F"}, {100, "AcDbEntity"}, {100, "AcDbFace"},
                     {1001, "APP"}, {1070, "3"}, {420, "16711680"}};
  // A face with four different corners A, B, C, D gives the triangles A B C and C D A, in that
  // order. Each row expects only what its own entity adds, so a hidden face expects nothing.
  const std::vector<Row> rows = {
      {"color after handles, owner, subclass markers, extended data and a true color",
       face("0", {kA, kB, kC, kD}, modern + Pairs{{62, "5"}}),
       {{5, {triangle(kA, kB, kC), triangle(kC, kD, kA)}}}},
      {"color after the corners, corners in another order",
       Pairs{{0, "3DFACE"},
             {8, "0"},
             {33, "12"},
             {13, "10"},
             {23, "11"},
             {10, "1"},
             {20, "2"},
             {30, "3"},
             {11, "4"},
             {21, "5"},
             {31, "6"},
             {12, "7"},
             {22, "8"},
             {32, "9"},
             {62, "200"}},
       {{200, {triangle(kA, kB, kC), triangle(kC, kD, kA)}}}},
      {"no fourth corner: one triangle",
       face("0", {kA, kB, kC}, {{62, "2"}}),
       {{2, {triangle(kA, kB, kC)}}}},
      {"a fourth corner equal to the third: one triangle",
       face("0", {kA, kB, kC, kC}, {{62, "2"}}),
       {{2, {triangle(kA, kB, kC)}}}},
      {"missing coordinates are 0",
       Pairs{{0, "3DFACE"}, {8, "0"}, {62, "3"}, {10, "1"}, {21, "5"}, {32, "9"}},
       {{3, {triangle({1, 0, 0}, {0, 5, 0}, {0, 0, 9})}}}},
      {"no color: the layer's", face("RED", {kA, kB, kC}), {{1, {triangle(kA, kB, kC)}}}},
      {"256: the layer's, named in another case",
       face("mixed", {kA, kB, kC}, {{62, "256"}}),
       {{6, {triangle(kA, kB, kC)}}}},
      {"a layer not in the table: 7", face("NOWHERE", {kA, kB, kC}), {{7, {triangle(kA, kB, kC)}}}},
      {"by block at the top: 7",
       face("RED", {kA, kB, kC}, {{62, "0"}}),
       {{7, {triangle(kA, kB, kC)}}}},
      {"a layer that is off", face("OFF", {kA, kB, kC}, {{62, "1"}}), {}},
      {"a frozen layer", face("FROZEN", {kA, kB, kC}), {}},
      {"paper space", face("0", {kA, kB, kC}, {{67, "1"}, {62, "1"}}), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A face that always shows keeps the drawing from being one without faces.
    Reading reading = read(layers + entities(row.entity + face("0", {kA, kB, kC}, {{62, "9"}})));
    ASSERT_TRUE(reading.result) << static_cast<int>(reading.result.failure);
    ByColor expected = row.expected;
    // Color 9 is used by no row, so the added face stands alone under it.
    expected[9].push_back(triangle(kA, kB, kC));
    expectNear(reading.byColor, expected);
  }
}

TEST(AnyLayoutReaderTest, BlocksArePlacedWithTheirTransforms) {
  // One point on each axis, so each corner of a result shows where that axis went.
  const Point p{1, 0, 0}, q{0, 1, 0}, r{0, 0, 1};
  // BASED has the same face as UNIT but its base at (1, 1, 1), which is subtracted before the
  // block is placed: p goes from (1, 0, 0) to (0, -1, -1).
  const Pairs unit = blocks(block("UNIT", {0, 0, 0}, face("0", {p, q, r}, {{62, "1"}})) +
                            block("BASED", {1, 1, 1}, face("0", {p, q, r}, {{62, "1"}})));
  struct Row {
    const char* name;
    Pairs inserts;
    std::vector<Triangle> expected;
  };
  // Scaling comes before turning: q at (0, 1, 0) becomes (0, 3, 0) and, after 90 degrees, (-3, 0,
  // 0). The steps of an array are turned but not scaled: the column step of 10 becomes (0, 10, 0)
  // and the row step of 100 becomes (-100, 0, 0), with the columns running fastest. With an
  // extrusion the insertion point is turned as well: for (0, 0, -1) the x axis points to -x, so p
  // placed at (2, 0, 0) is 3 along it and ends at (-3, 0, 0).
  const std::vector<Row> rows = {
      {"moved",
       insert("UNIT", "0", {10, 20, 30}),
       {triangle({11, 20, 30}, {10, 21, 30}, {10, 20, 31})}},
      {"base point",
       insert("BASED", "0", {0, 0, 0}),
       {triangle({0, -1, -1}, {-1, 0, -1}, {-1, -1, 0})}},
      {"scaled and turned a quarter",
       insert("UNIT", "0", {0, 0, 0}, {{41, "2"}, {42, "3"}, {43, "4"}, {50, "90"}}),
       {triangle({0, 2, 0}, {-3, 0, 0}, {0, 0, 4})}},
      {"extrusion straight down: the arbitrary axis flips x and z",
       insert("UNIT", "0", {2, 0, 0}, {{210, "0"}, {220, "0"}, {230, "-1"}}),
       {triangle({-3, 0, 0}, {-2, 1, 0}, {-2, 0, -1})}},
      {"extrusion along x",
       insert("UNIT", "0", {0, 0, 5}, {{210, "1"}, {220, "0"}, {230, "0"}}),
       {triangle({5, 1, 0}, {5, 0, 1}, {6, 0, 0})}},
      {"array of 2 columns and 2 rows, turned: spacing unscaled",
       insert("UNIT", "0", {0, 0, 0},
              {{41, "2"}, {50, "90"}, {70, "2"}, {71, "2"}, {44, "10"}, {45, "100"}}),
       {triangle({0, 2, 0}, {-1, 0, 0}, {0, 0, 1}), triangle({0, 12, 0}, {-1, 10, 0}, {0, 10, 1}),
        triangle({-100, 2, 0}, {-101, 0, 0}, {-100, 0, 1}),
        triangle({-100, 12, 0}, {-101, 10, 0}, {-100, 10, 1})}},
      {"array without spacing: one place",
       insert("UNIT", "0", {0, 0, 0}, {{70, "5"}, {71, "5"}}),
       {triangle(p, q, r)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reading reading = read(unit + entities(row.inserts));
    ASSERT_TRUE(reading.result) << static_cast<int>(reading.result.failure);
    expectNear(reading.byColor, {{1, row.expected}});
  }
}

TEST(AnyLayoutReaderTest, NestedBlocksPassColorsAndLayersDown) {
  // INNER: by block, layer 0 by layer, and a layer of its own; OUTER places INNER with color 5
  // on layer 0, on a layer that is off (only the face on L shows) and on a frozen layer
  // (nothing shows), and is placed with color 2 on layer M (color 4), moved by 100 in x.
  const Point p{1, 0, 0}, q{0, 1, 0}, r{0, 0, 1};
  // The three points after the move by 100 that OUTER's insert adds; the nested inserts move
  // nothing.
  const Point p2{101, 0, 0}, q2{100, 1, 0}, r2{100, 0, 1};
  const Pairs drawing =
      layerTable(layer("M", 4) + layer("L", 3) + layer("HIDDEN", -1) + layer("FROZEN", 6, 1)) +
      blocks(block("INNER", {0, 0, 0},
                   face("0", {p, q, r}, {{62, "0"}}) + face("0", {p, q, r}) + face("L", {p, q, r}) +
                       face("HIDDEN", {p, q, r}, {{62, "1"}})) +
             block("OUTER", {0, 0, 0},
                   insert("INNER", "0", {0, 0, 0}, {{62, "5"}}) +
                       insert("INNER", "HIDDEN", {0, 0, 0}) +
                       insert("INNER", "FROZEN", {0, 0, 0}))) +
      entities(face("0", {kA, kB, kC}, {{62, "3"}}) +
               insert("OUTER", "M", {100, 0, 0}, {{62, "2"}}) +
               face("0", {kA, kC, kB}, {{62, "3"}}));
  Reading reading = read(drawing);
  ASSERT_TRUE(reading.result);
  // Through the first insert the by-block face takes the insert's 5, the one on layer 0 takes the
  // color 4 of M, handed down through both inserts, and the one on L takes 3. The insert on HIDDEN
  // adds only the face on L, again 3. OUTER's own color 2 appears nowhere, as no by-block face
  // inherits it. Color 3 also shows the order: triangles of an insert stand between those of the
  // faces before and after it.
  expectNear(
      reading.byColor,
      {{5, {triangle(p2, q2, r2)}},
       {4, {triangle(p2, q2, r2)}},
       {3,
        {triangle(kA, kB, kC), triangle(p2, q2, r2), triangle(p2, q2, r2), triangle(kA, kC, kB)}}});
}

TEST(AnyLayoutReaderTest, BlockDefinedAfterItsInsertIsPlacedAtTheEnd) {
  const Point p{1, 0, 0}, q{0, 1, 0}, r{0, 0, 1};
  // The ENTITIES section comes before BLOCKS, so LATE is unknown when its insert is read and can
  // be placed only once the definition has been met: p at (1, 0, 0) lands on (2, 1, 1).
  Reading reading =
      read(Pairs{{0, "SECTION"}, {2, "ENTITIES"}} + insert("LATE", "0", {1, 1, 1}) +
           Pairs{{0, "ENDSEC"}} +
           blocks(block("LATE", {0, 0, 0}, face("0", {p, q, r}, {{62, "8"}}))) + Pairs{{0, "EOF"}});
  ASSERT_TRUE(reading.result);
  expectNear(reading.byColor, {{8, {triangle({2, 1, 1}, {1, 2, 1}, {1, 1, 2})}}});
}

TEST(AnyLayoutReaderTest, MeshesBecomeTriangles) {
  // Vertices with flags 192 are the positions, those with 128 the faces, which name positions
  // counted from 1. A minus sign hides an edge and does not change the vertex, so -2 still means
  // the second one. The first face has no color and takes the polyline's 2; the second has its own
  // 6 and three indices, which give one triangle.
  const Pairs polyface =
      Pairs{{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "64"}, {71, "4"}, {72, "2"}, {62, "2"}} +
      Pairs{{0, "VERTEX"}, {8, "0"}, {70, "192"}, {10, "0"}, {20, "0"}, {30, "0"}} +
      Pairs{{0, "VERTEX"}, {8, "0"}, {70, "192"}, {10, "1"}, {20, "0"}, {30, "0"}} +
      Pairs{{0, "VERTEX"}, {8, "0"}, {70, "192"}, {10, "1"}, {20, "1"}, {30, "0"}} +
      Pairs{{0, "VERTEX"}, {8, "0"}, {70, "192"}, {10, "0"}, {20, "1"}, {30, "0"}} +
      Pairs{{0, "VERTEX"}, {8, "0"}, {70, "128"}, {71, "1"}, {72, "-2"}, {73, "3"}, {74, "4"}} +
      Pairs{{0, "VERTEX"}, {8, "0"}, {70, "128"}, {62, "6"}, {71, "1"}, {72, "3"}, {73, "-4"}} +
      Pairs{{0, "SEQEND"}, {8, "0"}};
  // A 2 x 3 grid closed in N (flag 32): 1 x 3 quads.
  Pairs grid = Pairs{{0, "POLYLINE"}, {8, "0"}, {70, "48"}, {71, "2"}, {72, "3"}, {62, "4"}};
  // The vertices come row by row with n running fastest, the order in which a grid numbers them.
  // The height m * n keeps the second row from being flat.
  for (int m = 0; m < 2; ++m) {
    for (int n = 0; n < 3; ++n) {
      grid = grid + Pairs{{0, "VERTEX"},
                          {8, "0"},
                          {70, "64"},
                          {10, std::to_string(m)},
                          {20, std::to_string(n)},
                          {30, std::to_string(m * n)}};
    }
  }
  grid = grid + Pairs{{0, "SEQEND"}};
  // The plain face after the grid has the grid's color, so its triangle must follow the grid's:
  // SEQEND has to finish the mesh before the next entity begins.
  Reading reading = read(entities(polyface + grid + face("0", {kA, kB, kC}, {{62, "4"}})));
  ASSERT_TRUE(reading.result);
  auto quad = [](Point a, Point b, Point c, Point d) {
    return std::vector<Triangle>{triangle(a, b, c), triangle(c, d, a)};
  };
  std::vector<Triangle> gridTriangles;
  for (int n = 0; n < 3; ++n) {
    // The closed direction wraps around: for n = 2 the neighbour is 0, so the third quad joins the
    // last column to the first.
    const double n1 = (n + 1) % 3;
    for (const Triangle& t :
         quad({0, double(n), 0}, {1, double(n), double(n)}, {1, n1, n1}, {0, n1, 0})) {
      gridTriangles.push_back(t);
    }
  }
  gridTriangles.push_back(triangle(kA, kB, kC));
  expectNear(reading.byColor, {{2, quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0})},
                               {6, {triangle({0, 0, 0}, {1, 1, 0}, {0, 1, 0})}},
                               {4, gridTriangles}});
}

TEST(AnyLayoutReaderTest, MeshEntitiesBecomeTriangles) {
  // A square and an apex; a quad, a triangle, a pentagon (a fan of three), a face with an index
  // beyond the vertices (left out); then the edges and creases, which are no faces.
  Pairs mesh{{0, "MESH"},           {5, "3F"}, {100, "AcDbEntity"}, {8, "0"},  {62, "2"},
             {100, "AcDbSubDMesh"}, {71, "2"}, {72, "0"},           {91, "0"}, {92, "5"}};
  const std::vector<Point> vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const Point& v : vertices) {
    mesh = mesh + Pairs{{10, number(v[0])}, {20, number(v[1])}, {30, number(v[2])}};
  }
  // Code 93 announces how many of the following numbers belong to the face list, here 5 + 4 + 6 +
  // 4 = 19. It must match the list below.
  mesh = mesh + Pairs{{93, "19"}};
  // Each face is its corner count followed by that many vertex numbers, counted from 0: 3, 0, 1, 4
  // is the triangle a, b, e. The last face names vertex 9 of five.
  for (int value : {4, 0, 1, 2, 3, 3, 0, 1, 4, 5, 0, 1, 2, 3, 4, 3, 0, 1, 9}) {
    mesh.push_back({90, std::to_string(value)});
  }
  // Edges and creases use code 90 as well, so only the count of 19 tells the reader where the
  // faces end.
  mesh = mesh + Pairs{{94, "1"}, {90, "0"}, {90, "1"}, {95, "1"}, {140, "0"}, {90, "0"}};
  Reading reading = read(entities(mesh));
  ASSERT_TRUE(reading.result);
  const Point &a = vertices[0], &b = vertices[1], &c = vertices[2], &d = vertices[3],
              &e = vertices[4];
  // The quad is split into a b c and c d a, as a 3DFACE is, while the pentagon is a fan in which
  // each triangle starts at a.
  expectNear(reading.byColor, {{2,
                                {triangle(a, b, c), triangle(c, d, a), triangle(a, b, e),
                                 triangle(a, b, c), triangle(a, c, d), triangle(a, d, e)}}});
}

// A drawing with something of everything, for the binary form.
Pairs everything() {
  // Through the insert the face on layer 0 takes the 3 of L and the by-block face takes the
  // insert's 9. The pairs with 310 and 290 are there for the chunk and the one-byte value of the
  // binary form, and for the escaped codes of the older one.
  const Point p{1.25, 0, 0}, q{0, 1, 0}, r{0, 0, 1};
  return Pairs{{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1032"}, {0, "ENDSEC"}} +
         layerTable(layer("L", 3)) +
         blocks(block("B", {0, 0, 0}, face("0", {p, q, r}) + face("L", {p, q, r}, {{62, "0"}}))) +
         entities(face("L", {kA, kB, kC, kD}, {{5, "2A"}, {310, "binary"}, {290, "1"}}) +
                  insert("B", "L", {5, 5, 5},
                         {{62, "9"}, {50, "30"}, {210, "0.3"}, {220, "0.4"}, {230, "0.8"}}));
}

TEST(AnyLayoutReaderTest, BinaryDrawingsReadAsTheirTextTwins) {
  Reading text = read(everything());
  ASSERT_TRUE(text.result);
  // Two triangles from the face with four corners and one from each of the two faces in the block.
  // Without this check, two empty readings could agree.
  ASSERT_EQ(text.triangles, 4);
  Pairs r12 = everything();
  // Index 3 is the value of $ACADVER, after SECTION, HEADER and the variable's name; a pair put in
  // front of it would move it.
  r12[3].value = "AC1009";
  struct Row {
    const char* name;
    std::string bytes;
  };
  for (const Row& row : {Row{"two-byte codes", binaryOf(everything())},
                         Row{"one-byte codes", binaryOf(r12, true)}}) {
    SCOPED_TRACE(row.name);
    Reading binary = readBytes(row.bytes);
    ASSERT_TRUE(binary.result);
    // An exact comparison, although the insert is turned and extruded: the text reader has to
    // arrive at the same doubles as std::stod in binaryOf.
    EXPECT_EQ(binary.byColor, text.byColor);
    // Counts the pairs, the closing EOF included.
    EXPECT_EQ(binary.result.count, static_cast<std::int32_t>(everything().size()));
  }
}

TEST(AnyLayoutReaderTest, BadDrawingsAreRefusedWhereTheyFail) {
  const Point p{1, 0, 0}, q{0, 1, 0}, r{0, 0, 1};
  const std::string good = textOf(entities(face("0", {kA, kB, kC}, {{62, "1"}})));
  struct Row {
    const char* name;
    std::string text;
    Failure failure;
    std::int32_t line;
  };
  const std::vector<Row> rows = {
      {"a code line that is no integer", "0\nSECTION\n2\nENTITIES\n1O\nX\n", Failure::BadGroupCode,
       5},
      {"a code line with a fraction", "0\nSECTION\n0.5\nX\n", Failure::BadGroupCode, 3},
      {"cut inside a pair", good.substr(0, good.size() - 5), Failure::CutPair, 32},
      {"no face at all", textOf(entities(Pairs{{0, "LINE"}, {8, "0"}})), Failure::NoFaces, 12},
      {"an unknown block",
       textOf(entities(face("0", {p, q, r}, {{62, "1"}}) + insert("NONE", "0", {0, 0, 0}))),
       Failure::UnknownBlock, 30},
      {"a block that inserts itself through another",
       textOf(blocks(block("A", {0, 0, 0}, insert("B", "0", {0, 0, 0})) +
                     block("B", {0, 0, 0}, face("0", {p, q, r}) + insert("A", "0", {1, 0, 0}))) +
              entities(insert("A", "0", {0, 0, 0}))),
       Failure::RecursiveBlock, 70},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reading reading = readBytes(row.text);
    EXPECT_EQ(reading.result.failure, row.failure);
    EXPECT_EQ(reading.result.line, row.line);
    // A text drawing gives its place by line alone; -1 stands for no byte offset.
    EXPECT_EQ(reading.result.byteOffset, -1);
  }
}

TEST(AnyLayoutReaderTest, BinaryFailuresGiveTheirByteOffset) {
  const std::string whole = binaryOf(entities(face("0", {kA, kB, kC}, {{62, "1"}})));
  // Cut inside the value of the last corner's z: that pair starts 10 bytes before the end of
  // the face, whose last pairs are ENDSEC (2 + 7 bytes) and EOF (2 + 4 bytes).
  const std::string cut = whole.substr(0, whole.size() - 15 - 4);
  Reading reading = readBytes(cut);
  EXPECT_EQ(reading.result.failure, Failure::CutPair);
  EXPECT_EQ(reading.result.byteOffset, static_cast<std::int64_t>(whole.size() - 15 - 10));
  // In a binary drawing the number counts pairs: two open the section, three are the face's start,
  // layer and color, and the ninth coordinate is the fourteenth.
  EXPECT_EQ(reading.result.line, 14);
}

TEST(AnyLayoutReaderTest, NestedArraysBeyondTheLimitAreRefusedBeforeTheyAreBuilt) {
  const Point p{1, 0, 0}, q{0, 1, 0}, r{0, 0, 1};
  // Both spacings are needed: an array without spacing counts as one place and would never reach
  // the limit. One such grid places its block 1000 * 1000 times, and nesting two makes 10^12.
  const Pairs grid{{70, "1000"}, {71, "1000"}, {44, "1"}, {45, "1"}};
  const Pairs drawing =
      blocks(block("ONE", {0, 0, 0}, face("0", {p, q, r}, {{62, "1"}})) +
             block("MILLION", {0, 0, 0}, insert("ONE", "0", {0, 0, 0}, grid)) +
             block("TRILLION", {0, 0, 0}, insert("MILLION", "0", {0, 0, 0}, grid))) +
      entities(insert("MILLION", "0", {0, 0, 0}) + insert("TRILLION", "0", {0, 0, 0}));
  Reading reading = read(drawing);
  EXPECT_EQ(reading.result.failure, Failure::TooManyTriangles);
  // The failure carries the limit itself, not the size that the drawing would have had.
  EXPECT_EQ(reading.result.number, kMaxDrawingTriangles);
  // The insert of TRILLION, after the one of MILLION (whose million triangles were kept).
  EXPECT_EQ(reading.triangles, 1'000'000);
}

// A drawing whose faces give no triangle in model space is refused as one without faces, and
// the contents say where they lay.
TEST(AnyLayoutReaderTest, DrawingsWithoutATriangleInModelSpaceSayWhereTheirFacesLay) {
  const Point p{1, 0, 0}, q{0, 1, 0}, r{0, 0, 1};
  const Pairs layers = layerTable(layer("OFF", -3) + layer("FROZEN", 4, 1));
  // The only face record names two vertices, which make an edge and no triangle.
  const Pairs edges = Pairs{{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "64"}} +
                      Pairs{{0, "VERTEX"}, {8, "0"}, {70, "192"}, {10, "0"}, {20, "0"}, {30, "0"}} +
                      Pairs{{0, "VERTEX"}, {8, "0"}, {70, "192"}, {10, "1"}, {20, "0"}, {30, "0"}} +
                      Pairs{{0, "VERTEX"}, {8, "0"}, {70, "128"}, {71, "1"}, {72, "2"}} +
                      Pairs{{0, "SEQEND"}};
  const Pairs unit = blocks(block("UNIT", {0, 0, 0}, face("0", {p, q, r}, {{62, "1"}})));
  struct Row {
    const char* name;
    Pairs drawing;
    FacesLeftOut expected;
  };
  // Builds the expected flags in the order blocks, hidden layers, paper space, edges. Each row
  // sets exactly one, so a reason reported in addition fails as well.
  auto leftOut = [](bool blocks, bool hidden, bool paper, bool edgeRecords) {
    FacesLeftOut out;
    out.inUnplacedBlocks = blocks;
    out.onHiddenLayers = hidden;
    out.inPaperSpace = paper;
    out.edgeRecords = edgeRecords;
    return out;
  };
  // What counts is why a face is missing, not where the insert stands: a block placed only in
  // paper space is reported as unplaced, and one placed on a frozen layer as hidden.
  const std::vector<Row> rows = {
      {"a block that nothing places", unit + entities({}), leftOut(true, false, false, false)},
      {"a block placed only in paper space",
       unit + entities(insert("UNIT", "0", {0, 0, 0}, {{67, "1"}})),
       leftOut(true, false, false, false)},
      {"faces on a layer that is off and on a frozen one",
       layers + entities(face("OFF", {p, q, r}) + face("FROZEN", {p, q, r})),
       leftOut(false, true, false, false)},
      {"a block placed on a frozen layer",
       layers + unit + entities(insert("UNIT", "FROZEN", {0, 0, 0})),
       leftOut(false, true, false, false)},
      {"a block whose faces lie on a layer that is off",
       layers + blocks(block("HID", {0, 0, 0}, face("OFF", {p, q, r}))) +
           entities(insert("HID", "0", {0, 0, 0})),
       leftOut(false, true, false, false)},
      {"a face in paper space", entities(face("0", {p, q, r}, {{67, "1"}})),
       leftOut(false, false, true, false)},
      {"a polyface mesh of edges", entities(edges), leftOut(false, false, false, true)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reading reading = read(row.drawing);
    EXPECT_EQ(reading.result.failure, Failure::NoFaces);
    EXPECT_EQ(reading.triangles, 0);
    const DrawingContents& contents = reading.result.contents;
    // Faces were met in every row; this is what sets these drawings apart from one that has only a
    // LINE.
    EXPECT_TRUE(contents.facesMet);
    EXPECT_EQ(contents.leftOut.inUnplacedBlocks, row.expected.inUnplacedBlocks);
    EXPECT_EQ(contents.leftOut.onHiddenLayers, row.expected.onHiddenLayers);
    EXPECT_EQ(contents.leftOut.inPaperSpace, row.expected.inPaperSpace);
    EXPECT_EQ(contents.leftOut.edgeRecords, row.expected.edgeRecords);
  }
}

// The entities of model space, paper space and blocks are counted by type, those of tables and
// objects are not, and ACIS entities on their own; a converted drawing keeps the count too.
TEST(AnyLayoutReaderTest, EntitiesAreCountedByType) {
  const Point p{1, 0, 0}, q{0, 1, 0}, r{0, 0, 1};
  // UNIT is never placed, yet its LINE and 3DSOLID count once each; with the seven entities of the
  // section that makes nine. The LINE in paper space counts like the others, and the blanks around
  // TEXT are not part of its name.
  const Pairs drawing =
      layerTable(layer("A", 1) + layer("B", 2)) +
      blocks(block("UNIT", {0, 0, 0}, Pairs{{0, "LINE"}} + Pairs{{0, "3DSOLID"}, {1, "data"}})) +
      entities(Pairs{{0, "LINE"}, {8, "0"}, {67, "1"}} + Pairs{{0, "LINE"}, {8, "0"}} +
               Pairs{{0, "SURFACE"}} + Pairs{{0, "3DSOLID"}} + face("0", {p, q, r}) +
               Pairs{{0, "  TEXT\t"}} + Pairs{{0, "bad name"}}) +
      Pairs{{0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {0, "ENDSEC"}, {0, "EOF"}};
  Reading reading = read(drawing);
  ASSERT_TRUE(reading.result);
  const DrawingContents& contents = reading.result.contents;
  EXPECT_EQ(contents.entities(), 9);  // "bad name" is counted, not named
  std::vector<std::string> named;
  for (const TypeCount& t : contents.mostFrequent(10)) {
    named.push_back(t.type + " " + std::to_string(t.count));
  }
  // Types with the same count are expected in the order in which the drawing first has them:
  // SURFACE, 3DFACE, TEXT.
  EXPECT_EQ(named,
            (std::vector<std::string>{"LINE 3", "3DSOLID 2", "SURFACE 1", "3DFACE 1", "TEXT 1"}));
  std::vector<std::string> acis;
  for (const TypeCount& t : contents.acis()) acis.push_back(t.type + " " + std::to_string(t.count));
  // The ACIS types are listed here in addition to their place in the general list.
  EXPECT_EQ(acis, (std::vector<std::string>{"3DSOLID 2", "SURFACE 1"}));
}

// A drawing of faces whose corner pairs come in the usual form or in one read line by line:
// corner codes after no, one or two blanks, line ends LF or CR LF, short and long numbers,
// values that are no number, corners given twice or left out, faces in a block and placed by
// inserts; a few drawings are cut short.
std::string randomFaceDrawing(std::mt19937& random) {
  // Each call draws from the generator, so adding or removing one changes the rest of this drawing
  // and all later ones of the run. The seed is fixed, which lets a build repeat a failing drawing
  // by its number.
  auto chance = [&](unsigned percent) { return random() % 100 < percent; };
  // Drawn once, so one drawing has the same line ends throughout.
  const char* const lineEnd = chance(30) ? "\r\n" : "\n";
  std::string text;
  auto pair = [&](const std::string& code, const std::string& value) {
    text.append(code).append(lineEnd).append(value).append(lineEnd);
  };
  static const char* const kOddValues[] = {
      "0",  "-0.0", "7", "48.828125", "-1234567", "0.0000049", "1e3",  "123456.789", ".5",
      "-.", "X",    "",  " 3.5",      "99999999", "1.5 ",      "+2.5", "00000001.5", "-0"};
  auto value = [&]() -> std::string {
    if (chance(85)) {
      char usual[32];
      // Whole ten-thousandths from -1000000 to 1000000, so a usual value lies between -100 and 100
      // with exactly four decimals.
      const int tenThousandths = static_cast<int>(random() % 2'000'001) - 1'000'000;
      std::snprintf(usual, sizeof usual, "%.4f", tenThousandths / 1e4);
      return usual;
    }
    // Seventy digits are about 1.1e69, far beyond the largest float, and longer than any other
    // value here.
    if (chance(5)) return std::string(70, '1');
    return kOddValues[random() % std::size(kOddValues)];
  };
  auto code = [&](int c) {
    // Mostly one blank, as in " 10"; now and then none, two, or a leading zero as in "010", which
    // is the same code in another spelling.
    std::string line = chance(3) ? "" : chance(3) ? "  " : chance(2) ? "0" : " ";
    return line.append(std::to_string(c));
  };
  // The pairs before a face's corners: mostly as today's drawings write them, some taken into
  // the face (paper space, flags), some not (a code of four digits, a name line, a color that
  // is no number, long values), after any blanks.
  auto headerCode = [&](int c) {
    if (chance(15)) return code(c);
    std::string line = std::to_string(c);
    // Pads the code to three characters: "  5", "330". The minimum keeps the subtraction from
    // wrapping around for a code of four digits, which gets no blanks.
    return line.insert(0, 3 - std::min<std::size_t>(3, line.size()), ' ');
  };
  auto header = [&](const std::string& layerName) {
    if (chance(60)) {
      pair(headerCode(5), "3A");
      pair(headerCode(330), "1F");
      pair(headerCode(100), "AcDbEntity");
    }
    // Names of 70 characters, and the second layer pair below with 64 to 66, bring in lengths that
    // the short names never reach. No layer entry matches them.
    pair(headerCode(8), chance(3) ? std::string(70, 'L') : layerName);
    if (chance(30)) pair(headerCode(62), std::to_string(1 + random() % 7));
    if (chance(3)) pair(headerCode(62), chance(50) ? "red" : "");
    if (chance(3)) pair(headerCode(67), chance(50) ? "1" : "0");
    if (chance(3)) pair(headerCode(70), "3");
    if (chance(3)) pair(headerCode(6), "DASHED");
    if (chance(3)) pair(headerCode(2), "NAME");
    if (chance(2)) pair("1001", "APP");
    if (chance(2)) pair(headerCode(8), std::string(64 + random() % 3, 'M'));
    pair(headerCode(100), "AcDbFace");
  };
  auto face = [&](const std::string& layerName) {
    pair("  0", "3DFACE");
    header(layerName);
    for (int corner = 0; corner < 4; ++corner) {
      for (int axis = 0; axis < 3; ++axis) {
        // About one coordinate in a hundred is left out and one in a hundred is written twice, so
        // the usual twelve pairs are broken in the middle of a face as well.
        if (chance(1)) continue;
        const int c = 10 * (axis + 1) + corner;
        pair(code(c), value());
        if (chance(1)) pair(code(c), value());
      }
    }
    // Gives the first corner's x once more after the last corner, out of the usual order.
    if (chance(3)) pair(" 10", value());
  };
  pair("  0", "SECTION");
  pair("  2", "TABLES");
  // Only L0 to L2 get an entry. Faces are also put on L3, which exercises the color of a layer
  // that is not in the table.
  for (int l = 0; l < 3; ++l) {
    pair("  0", "LAYER");
    pair("  2", std::string("L").append(std::to_string(l)));
    pair(" 62", std::to_string(l + 1));
  }
  pair("  0", "ENDSEC");
  // Decided once for the whole drawing, as the inserts below may be written only when B is
  // defined.
  const bool withBlock = chance(30);
  if (withBlock) {
    pair("  0", "SECTION");
    pair("  2", "BLOCKS");
    pair("  0", "BLOCK");
    pair("  2", "B");
    for (int f = 0; f < 3; ++f) face("0");
    pair("  0", "ENDBLK");
    pair("  0", "ENDSEC");
  }
  pair("  0", "SECTION");
  pair("  2", "ENTITIES");
  const int faces = 1 + static_cast<int>(random() % 60);
  for (int f = 0; f < faces; ++f) {
    static const char* const kLayers[] = {"L0", "L1", "L2", "L3"};
    face(kLayers[random() % 4]);
    if (withBlock && chance(10)) {
      pair("  0", "INSERT");
      pair("  8", "L1");
      pair("  2", "B");
      pair(" 10", value());
      pair(" 20", value());
      pair(" 30", value());
    }
  }
  pair("  0", "ENDSEC");
  pair("  0", "EOF");
  // Takes up to 199 bytes off the end, which can fall inside a line, a pair or a face. The second
  // remainder keeps the cut below the length of the text, so something is left to read.
  if (chance(10)) text.resize(text.size() - random() % 200 % text.size());
  return text;
}

TEST(AnyLayoutReaderTest, FacesReadAtOnceReadAsTheirPairsOneByOne) {
  std::mt19937 random(20261213);
  for (int drawing = 0; drawing < 150; ++drawing) {
    const std::string text = randomFaceDrawing(random);
    for (const bool relative : {false, true}) {
      SCOPED_TRACE("drawing " + std::to_string(drawing) + (relative ? ", relative" : ""));
      // Whole, the usual faces are read at once; trickling in, every pair on its own.
      TrianglesByColor whole;
      TrianglesByColor trickled;
      // Both readings must keep their corners in the same way, or the bits in the summaries could
      // not be compared.
      whole.origin.relative = trickled.origin.relative = relative;
      const AnyLayoutResult one = readAnyLayout(std::make_unique<ChangingSource>(text), whole);
      const AnyLayoutResult two = readAnyLayout(std::make_unique<TricklingSource>(text), trickled);
      EXPECT_EQ(summaryOf(one, whole), summaryOf(two, trickled));
      // The origin is not in the summary; with equal offsets but different origins the drawings
      // would lie in different places.
      EXPECT_EQ(whole.origin.at, trickled.origin.at);
    }
  }
}

// A drawing of every kind of entity the reader takes, in random order, for comparing readings
// that split it with one that does not: faces (some in paper space, some on layers turned off
// on the way), other entities, inserts, LAYER entries and block definitions among the
// entities, polyface meshes and MESH entities, a second ENTITIES section; some drawings lack
// their EOF, break a code line or are cut short. Line ends and the blanks before codes vary.
std::string randomEntityDrawing(std::mt19937& random) {
  auto chance = [&](unsigned percent) { return random() % 100 < percent; };
  auto coordinate = [&] {
    char text[32];
    // Whole thousandths from -100 to 100, written with a fourth decimal that is always 0.
    std::snprintf(text, sizeof text, "%.4f",
                  (static_cast<int>(random() % 200'001) - 100'000) / 1e3);
    return std::string(text);
  };
  const char* const layers[] = {"L0", "L1", "L2", "L3"};
  auto someLayer = [&] { return std::string(layers[random() % 4]); };
  auto randomFace = [&](const std::string& layerName) {
    Pairs pairs{{0, "3DFACE"}, {5, "1F"}, {100, "AcDbEntity"}, {8, layerName}};
    if (chance(30)) pairs.push_back({62, std::to_string(1 + random() % 9)});
    if (chance(5)) pairs.push_back({67, "1"});
    pairs.push_back({100, "AcDbFace"});
    std::string third[3];
    for (int corner = 0; corner < 4; ++corner) {
      for (int axis = 0; axis < 3; ++axis) {
        std::string value = coordinate();
        if (corner == 2) third[axis] = value;
        // Copies single coordinates of the third corner into the fourth. Mostly the two corners
        // then differ in some axis; where all three agree the face is one triangle instead of two.
        if (corner == 3 && chance(30)) value = third[axis];
        pairs.push_back({10 * (axis + 1) + corner, value});
      }
    }
    return pairs;
  };
  const Pairs polyface =
      Pairs{{0, "POLYLINE"}, {8, "L1"}, {66, "1"}, {70, "64"}, {71, "3"}, {72, "1"}} +
      Pairs{{0, "VERTEX"}, {8, "L1"}, {70, "192"}, {10, "0"}, {20, "0"}, {30, "0"}} +
      Pairs{{0, "VERTEX"}, {8, "L1"}, {70, "192"}, {10, "1"}, {20, "0"}, {30, "0"}} +
      Pairs{{0, "VERTEX"}, {8, "L1"}, {70, "192"}, {10, "1"}, {20, "1"}, {30, "0"}} +
      Pairs{{0, "VERTEX"}, {8, "L1"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "3"}} +
      Pairs{{0, "SEQEND"}, {8, "L1"}};
  const Pairs mesh{{0, "MESH"}, {8, "L2"}, {100, "AcDbSubDMesh"},
                   {71, "2"},   {72, "0"}, {91, "0"},
                   {92, "3"},   {10, "0"}, {20, "0"},
                   {30, "0"},   {10, "1"}, {20, "0"},
                   {30, "0"},   {10, "0"}, {20, "1"},
                   {30, "1"},   {93, "4"}, {90, "3"},
                   {90, "0"},   {90, "1"}, {90, "2"}};
  // Entities that keep the parts from joining before them, in some drawings only.
  const bool layerEntries = chance(25);
  const bool blockDefinitions = chance(25);
  Pairs content;
  const int items = 20 + static_cast<int>(random() % 200);
  for (int i = 0; i < items; ++i) {
    // One draw chooses the kind, so the bounds below are running totals in percent: 70 faces, 10
    // lines or circles, 5 inserts, and so on. The kinds for LAYER entries and blocks add nothing
    // when the drawing does without them.
    const auto kind = static_cast<unsigned>(random() % 100);
    if (kind < 70) {
      content = content + randomFace(someLayer());
    } else if (kind < 80) {
      content = content + Pairs{{0, chance(50) ? "LINE" : "CIRCLE"},
                                {8, someLayer()},
                                {10, coordinate()},
                                {20, coordinate()},
                                {30, "0"}};
    } else if (kind < 85) {
      content = content + insert("B", someLayer(), {1, 2, 3}, {{50, "30"}});
    } else if (kind < 87) {
      // Changes a layer while the entities are being read, to off, to color 5 or to frozen.
      // Whether a face shows or which color it has can thus depend on what stands before it, which
      // a part read from the middle cannot know by itself.
      if (layerEntries) content = content + layer(someLayer(), chance(50) ? -3 : 5, chance(30));
    } else if (kind < 91) {
      if (blockDefinitions) {
        // C is defined among the entities but no insert names it, so its faces must not turn up as
        // triangles.
        content = content + block("C", {0, 0, 0}, randomFace("0") + randomFace("L1"));
      }
    } else if (kind < 94) {
      content = content + polyface;
    } else if (kind < 96) {
      content = content + mesh;
    } else if (kind < 98) {
      // Closes the section and opens it again, so later entities belong to a second one.
      content = content + Pairs{{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}};
    } else if (kind < 99) {
      content = content + Pairs{{999, "a comment"}};
    } else {
      content = content + Pairs{{0, "3DSOLID"}, {8, "L0"}, {1, "ACIS"}};
    }
  }
  Pairs drawing = layerTable(layer("L0", 1) + layer("L1", 2) + layer("L2", 3) + layer("L3", 4)) +
                  blocks(block("B", {0, 0, 0}, randomFace("0") + randomFace("L1"))) +
                  Pairs{{0, "SECTION"}, {2, "ENTITIES"}} + content + Pairs{{0, "ENDSEC"}};
  if (!chance(5)) drawing.push_back({0, "EOF"});
  const char* const lineEnd = chance(30) ? "\r\n" : "\n";
  const bool aligned = chance(80);
  // The index past the end stands for no bad code, as the loop never reaches it.
  const std::size_t badCode = chance(5) ? random() % drawing.size() : drawing.size();
  std::string text;
  for (std::size_t i = 0; i < drawing.size(); ++i) {
    const Pair& p = drawing[i];
    std::string code = std::to_string(p.code);
    if (aligned && code.size() < 3) code.insert(0, 3 - code.size(), ' ');
    // The second character is a capital letter O, which makes the line no integer and ends the
    // reading there.
    if (i == badCode) code = "1O";
    text.append(code).append(lineEnd).append(p.value).append(lineEnd);
  }
  // Removes at least one byte and at most half of the text.
  if (chance(5)) text.resize(text.size() - 1 - random() % (text.size() / 2));
  return text;
}

TEST(AnyLayoutReaderTest, DrawingsSplitAnywhereReadAsInOnePiece) {
  std::mt19937 random(20261214);
  testing::TempDir dir;
  const std::string file = dir.file("split.dxf");
  // Count the readings in which parts were really joined; the checks at the end need them.
  int joined = 0;
  int joinedThree = 0;
  int joinedMore = 0;
  for (int drawing = 0; drawing < 120; ++drawing) {
    const std::string text = randomEntityDrawing(random);
    for (const bool relative : {false, true}) {
      TrianglesByColor whole;
      whole.origin.relative = relative;
      // A source that cannot be read a second time is read in one piece.
      const AnyLayoutResult one = readAnyLayout(std::make_unique<ChangingSource>(text), whole);
      const std::string expected = summaryOf(one, whole);
      for (int split = 0; split < 6; ++split) {
        // Lies below the length of the text, so the remainders below never divide by zero. It may
        // fall anywhere, also inside a line or a number.
        const auto from = static_cast<std::int64_t>(random() % text.size());
        // Every other reading also takes over the back of the last part, from a byte after
        // the split; the last two are in three or four parts, from random bytes after it.
        const std::int64_t takeOver =
            split % 2 == 1 ? from + static_cast<std::int64_t>(random() % (text.size() - from)) : -1;
        std::vector<std::int64_t> splitsFrom = {from};
        // Splits 0 to 3 have one start; 4 and 5 add two and three more, none of them before the
        // first.
        for (int further = split < 4 ? 0 : split - 2; further > 0; --further) {
          splitsFrom.push_back(from + static_cast<std::int64_t>(random() % (text.size() - from)));
        }
        // The starts are drawn in any order and handed over ascending; two of them may be equal.
        std::sort(splitsFrom.begin(), splitsFrom.end());
        SCOPED_TRACE(::testing::Message()
                     << "drawing " << drawing << " split from " << from << " in "
                     << splitsFrom.size() + 1 << " parts, taken over from " << takeOver
                     << (relative ? ", relative" : ""));
        TrianglesByColor parts;
        parts.origin.relative = relative;
        // A file's second reader opens it again by its path.
        std::unique_ptr<ByteSource> source;
        // Only the first split of each round goes through a real file, which is written anew each
        // time; the rest read from memory.
        if (split == 0) {
          testing::writeFile(file, text);
          source = FileSource::open(file);
        } else {
          source = std::make_unique<MemorySource>(text);
        }
        const AnyLayoutResult two = readAnyLayout(std::move(source), parts, splitsFrom, takeOver);
        // The summary of the whole reading is the measure, also for failures: the kind, the line
        // and the triangles kept up to there must not depend on the split.
        EXPECT_EQ(summaryOf(two, parts), expected);
        EXPECT_EQ(parts.origin.at, whole.origin.at);
        // Looks at whether parts were appended, as a reading that fell back to one piece would
        // pass the comparison without testing anything.
        joined += static_cast<int>(parts.appendedParts() != 0);
        joinedThree += static_cast<int>(parts.appendedParts() == 2);
        joinedMore += static_cast<int>(parts.appendedParts() > 2);
      }
    }
  }
  // Most splits start at a face that the reading in one piece reaches as a pair, and many
  // parts taken over join too.
  EXPECT_GT(joined, 500);
  // Of the 120 * 2 * 6 = 1440 readings, 480 have several starts. These lower bounds fail when a
  // change makes parts join too rarely for the comparisons above to mean much; changing the
  // generator moves the counts too.
  EXPECT_GT(joinedThree, 100);
  EXPECT_GT(joinedMore, 50);
}

}  // namespace
}  // namespace facetor
