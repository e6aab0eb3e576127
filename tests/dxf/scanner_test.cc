/*
 * Feeds small DXF texts to DxfScanner and checks which entities, faces, colors and corners it
 * reports, and on which line it stops. Texts are spelled out or built with DxfWriter, then opened
 * from a temporary file or from a source in memory. The calls follow the order the scanner needs:
 * open, nextEntity up to a FaceStart, readFaceHeader, then the corners; scanColor goes through a
 * whole drawing by itself, and restart comes before another pass. FaceRecord and the writer's
 * corners are both turned into Fields, so that expected and found faces compare directly. The last
 * test runs the survey and the output passes over whole drawings.
 */
#include "dxf/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "dxf/byte_source.h"
#include "dxf/survey.h"
#include "dxf_writer.h"
#include "temp_dir.h"
#include "test_streams.h"

namespace facetor {
namespace {

using testing::TempDir;
using testing::writeFile;
using tools::Corner;
using tools::DxfWriter;
using Corners = std::array<Corner, 4>;

// The corner codes listed axis by axis instead of corner by corner.
constexpr std::array<std::string_view, 12> kAxisByAxis = {"10", "11", "12", "13", "20", "21",
                                                          "22", "23", "30", "31", "32", "33"};

// Corners that tell faces apart; the last z is 0, the value that once hid the next entity.
Corners cornersOf(float base) {
  // The offsets are quarters, which a float holds exactly at these sizes, so the tests can compare
  // with equality after the trip through text. Base 10 gives (10, 10.5, 10.25) up to (13, 13.5,
  // 0).
  return {{{base, base + 0.5f, base + 0.25f},
           {base + 1, base + 1.5f, base + 1.25f},
           {base + 2, base + 2.5f, base + 2.25f},
           {base + 3, base + 3.5f, 0.0f}}};
}

// Corners whose every z is 0.0.
Corners flatCorners(float base) {
  // x and y keep their offsets, so flat faces of different bases still differ.
  Corners corners = cornersOf(base);
  for (Corner& c : corners) c.z = 0;
  return corners;
}

// The fields of a face record, comparable and printable.
using Fields =
    std::tuple<std::int32_t, std::array<float, 4>, std::array<float, 4>, std::array<float, 4>>;

// Copies the values out of the record, so what a test keeps does not change when the record is
// filled again.
Fields fieldsOf(const FaceRecord& face) { return {face.color, face.x, face.y, face.z}; }

// Turns corners listed point by point into the record's layout of one array for each axis.
// cornersOf(10) gives x {10, 11, 12, 13}, y {10.5, 11.5, 12.5, 13.5} and z {10.25, 11.25, 12.25,
// 0}.
Fields recordOf(std::int32_t color, const Corners& corners) {
  Fields fields{color, {}, {}, {}};
  for (std::size_t i = 0; i < 4; ++i) {
    std::get<1>(fields)[i] = corners[i].x;
    std::get<2>(fields)[i] = corners[i].y;
    std::get<3>(fields)[i] = corners[i].z;
  }
  return fields;
}

// GoogleTest builds a new fixture for each test, so no scanner state passes between tests. Within
// a test the one scanner may be opened again and again, and the tables of rows rely on open
// starting afresh.
class ScannerTest : public ::testing::Test {
 protected:
  // Must return void, because ASSERT_TRUE leaves the function with a plain return. A failed open
  // therefore ends this helper only, and the calling test runs on.
  void openText(const std::string& text) {
    writeFile(path_, text);
    ASSERT_TRUE(dxf_.open(path_));
  }

  // Must stay above path_: members are initialized in declaration order, and path_ asks dir_ for
  // its name.
  TempDir dir_;
  std::string path_ = dir_.file("drawing.dxf");
  DxfScanner dxf_;
  FaceRecord face_;
};

// One step is one call of nextEntity, which takes a code line and a value line. Hence lineNo rises
// by two with each step, even for the empty file, where both lines lie past the end.
TEST_F(ScannerTest, NextEntityReadsCodeValuePairs) {
  struct Step {
    EntityScan scan;
    std::int32_t lineNo;
    bool ended;
    const char* name = nullptr;  // checked when given
  };
  using enum EntityScan;
  struct Row {
    const char* name;
    std::string text;
    std::vector<Step> steps;
  };
  const Row rows[] = {
      {"name X3DFACEY starts a face", "0\nX3DFACEY\n", {{FaceStart, 2, false, "X3DFACEY"}}},
      {"lower case name", "0\n3dface\n", {{OtherEntity, 2, false, "3dface"}}},
      {"code 0.0", "0.0\n3DFACE\n", {{FaceStart, 2, false}}},
      {"code -0.0", "-0.0\n3DFACE\n", {{NotEntityStart, 2, false}}},
      {"a value 0 is no code",
       "10\n0\n20\n3DFACE\n",
       {{NotEntityStart, 2, false}, {NotEntityStart, 4, false}}},
      {"a code line without number repeats the verdict",
       "0\nLINE\nSECTION\n3DFACE\n62\n1\n\n3DFACE\n",
       {{OtherEntity, 2, false},
        {FaceStart, 4, false},
        {NotEntityStart, 6, false},
        {NotEntityStart, 8, false}}},
      {"the EOF entity ends the scan", "0\nEOF\n0\n3DFACE\n", {{OtherEntity, 2, true, "EOF"}}},
      {"an EOF value does not",
       "8\nEOF\n0\n3DFACE\n",
       {{NotEntityStart, 2, false}, {FaceStart, 4, false}}},
      {"last line without line end",
       "0\nLINE\n0\n3DFACE",
       {{OtherEntity, 2, false}, {FaceStart, 4, true}}},
      {"empty file", "", {{OtherEntity, 2, true, ""}}},
      {"long names are tested whole",
       "0\nACDBDICTIONARYWDFLT\n0\nXXXXXXXXXXXXXXXXX3DFACE\n0\nXXXXXXXXXXXXXXXXXEOF\n",
       {{OtherEntity, 2, false, "ACDBDICTIONARYW"},
        {FaceStart, 4, false, "XXXXXXXXXXXXXXX"},
        {OtherEntity, 6, true, "XXXXXXXXXXXXXXX"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    openText(row.text);
    for (const Step& step : row.steps) {
      SCOPED_TRACE("step ending at line " + std::to_string(step.lineNo));
      // nextEntity has to run first; the line, the end flag and the name checked below are the
      // state it leaves behind.
      EXPECT_EQ(dxf_.nextEntity(), step.scan);
      EXPECT_EQ(dxf_.lineNo(), step.lineNo);
      EXPECT_EQ(dxf_.endReached(), step.ended);
      if (step.name != nullptr) {
        EXPECT_EQ(dxf_.entityName(), step.name);
      }
    }
  }
}

TEST_F(ScannerTest, ReadFaceHeader) {
  struct Row {
    const char* name;
    std::string header;  // lines 3 to 6
    bool result;
    std::int32_t groupCode;
    std::int32_t faceColor;
    std::int32_t lineNo;
  };
  const Row rows[] = {
      {"color 5", "8\n0\n62\n5\n", true, 62, 5, 6},
      {"negative color", "8\nWALLS\n62\n-3\n", true, 62, -3, 6},
      {"color without a number", "8\n0\n62\nBYLAYER\n", true, 62, -1, 6},
      {"line 5 holds 10", "8\n0\n10\n1.0\n", false, 10, 77, 5},
      {"line 5 without a number", "8\n0\nCOLOR\n5\n", false, 0, 77, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    openText("0\n3DFACE\n" + row.header);
    ASSERT_EQ(dxf_.nextEntity(), EntityScan::FaceStart);
    // A value that no row's header holds, so a color left untouched can be told from one that was
    // read.
    face_.color = 77;
    EXPECT_EQ(dxf_.readFaceHeader(face_), row.result);
    EXPECT_EQ(dxf_.groupCode(), row.groupCode);
    EXPECT_EQ(face_.color, row.faceColor);
    EXPECT_EQ(dxf_.lineNo(), row.lineNo);
  }
}

TEST_F(ScannerTest, ReadCorners) {
  DxfWriter w(false);
  w.face(4, cornersOf(10));
  openText(w.text());
  ASSERT_EQ(dxf_.nextEntity(), EntityScan::FaceStart);
  ASSERT_TRUE(dxf_.readFaceHeader(face_));
  EXPECT_TRUE(dxf_.readCorners(face_));
  EXPECT_EQ(fieldsOf(face_), recordOf(4, cornersOf(10)));
  // Six header lines and twelve corner pairs make 30 lines, the last code among them being 33.
  EXPECT_EQ(dxf_.lineNo(), 30);
  EXPECT_EQ(dxf_.groupCode(), 33);

  // A corner code line without a number keeps the code before it, which is then reported.
  // Values read before the mismatch stay.
  w.clear();
  w.pair("0", "3DFACE").pair("8", "0").pair("62", "4");
  w.pair("10", "1.5").pair("20", "2.5").pair("30", "3.5").pair("X", "9").pair("21", "9");
  openText(w.text());
  ASSERT_EQ(dxf_.nextEntity(), EntityScan::FaceStart);
  ASSERT_TRUE(dxf_.readFaceHeader(face_));
  EXPECT_FALSE(dxf_.readCorners(face_));
  EXPECT_EQ(dxf_.groupCode(), 30);
  EXPECT_EQ(dxf_.lineNo(), 13);
  EXPECT_EQ(face_.x[0], 1.5f);
  EXPECT_EQ(face_.y[0], 2.5f);
  EXPECT_EQ(face_.z[0], 3.5f);
}

// Reading only what tells the triangles ends as reading the corners whole does: the same
// outcome, code, line and completeness, and the triangles the whole corners make.
TEST_F(ScannerTest, ReadCornersForCountTellsWhatReadCornersTells) {
  // The order in which the reader expects the codes, corner by corner. An index here is also the
  // index of a value in Case::values.
  constexpr std::array<std::string_view, 12> kCodes = {"10", "20", "30", "11", "21", "31",
                                                       "12", "22", "32", "13", "23", "33"};
  using Values = std::array<std::string_view, 12>;
  // The corners (0,0,0), (1,0,0), (1,1,0) and (0,1,0). The fourth differs from the third already
  // in x, which settles the triangle count before the last two pairs.
  const Values kQuad = {"0", "0", "0", "1", "0", "0", "1", "1", "0", "0", "1", "0"};
  struct Case {
    const char* what;
    Values values;
    std::size_t wrongCode = 12;  // the pair whose code is wrong, if any
  };
  // Most cases vary how the fourth corner compares with the third. The texts 1.5 and 1.50, 1 and
  // 1e0, 0 and 0.0 are equal as floats, so a comparison of the texts alone would miscount. A wrong
  // last code must still be reported although x has settled the count by then.
  std::vector<Case> cases = {
      {"quad", kQuad},
      {"triangle", {"0", "0", "0", "1", "0", "0", "1", "1", "0", "1", "1", "0"}},
      {"same floats, other texts",
       {"0", "0", "0", "1", "0", "0", "1.5", "1", "0", "1.50", "1e0", "0.0"}},
      {"y differs", {"0", "0", "0", "1", "0", "0", "1", "1", "0", "1", "2", "0"}},
      {"z differs", {"0", "0", "0", "1", "0", "0", "1", "1", "0", "1", "1", "-0.5"}},
      {"no number in the first corner",
       {"X", "0", "0", "1", "0", "0", "1", "1", "0", "0", "1", "0"}},
      {"no number after x differs", {"0", "0", "0", "1", "0", "0", "1", "1", "0", "0", "", "0"}},
      {"no number in the fourth x", {"0", "0", "0", "1", "0", "0", "1", "1", "0", "-", "1", "0"}},
      {"wrong code", kQuad, 7},
      {"wrong last code", kQuad, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DxfWriter w(false);
    w.pair("0", "3DFACE").pair("8", "0").pair("62", "4");
    for (std::size_t i = 0; i < 12; ++i) w.pair(i == c.wrongCode ? "99" : kCodes[i], c.values[i]);
    w.pair("0", "EOF");
    DxfScanner whole;
    DxfScanner counting;
    FaceRecord wholeFace;
    FaceRecord countedFace;
    for (DxfScanner* scanner : {&whole, &counting}) {
      scanner->open(std::make_unique<MemorySource>(w.text()));
      ASSERT_EQ(scanner->nextEntity(), EntityScan::FaceStart);
      ASSERT_TRUE(scanner->readFaceHeader(scanner == &whole ? wholeFace : countedFace));
    }
    int triangles = 0;
    const bool read = whole.readCorners(wholeFace);
    EXPECT_EQ(counting.readCornersForCount(countedFace, triangles), read);
    EXPECT_EQ(counting.groupCode(), whole.groupCode());
    EXPECT_EQ(counting.lineNo(), whole.lineNo());
    // After a mismatch only the outcome, the code and the line have to agree; completeness and
    // triangles are compared for corners read to the end.
    if (!read) continue;
    EXPECT_EQ(counting.cornersComplete(), whole.cornersComplete());
    // The count is checked only where all corners held numbers, and against trianglesOf, so the
    // cases need not state it.
    if (whole.cornersComplete()) {
      EXPECT_EQ(triangles, trianglesOf(wholeFace));
    }
  }
}

TEST_F(ScannerTest, ScanColorReportsCornersAxisByAxis) {
  DxfWriter w(false);
  w.begin().face(1, cornersOf(1));
  // Lines 35 to 40 hold the face's header, 41 code 10, 42 its value, 43 code 11.
  w.rawFace("62", "1", {"1.0"}, kAxisByAxis);
  w.end();
  openText(w.text());
  std::vector<Fields> faces;
  EXPECT_EQ(dxf_.scanColor(1, face_, [&](const FaceRecord& f) { faces.push_back(fieldsOf(f)); }),
            ScanResult::CornerMismatch);
  EXPECT_EQ(dxf_.groupCode(), 11);
  EXPECT_EQ(dxf_.lineNo(), 43);
  EXPECT_EQ(faces, std::vector<Fields>{recordOf(1, cornersOf(1))});
}

TEST_F(ScannerTest, ScanColorSkipsTheSixthLineOfAFaceWithout62) {
  // A face without a 62 group, all its values 0.0, then a face of color 3. Unless the pass
  // skips the first face's line 6, the pairs shift and its last 0.0 hides the second face.
  DxfWriter w(false);
  w.begin();
  w.rawFace("", "", {"0.0"});     // lines 5 to 32
  w.face(3, cornersOf(3)).end();  // lines 33 to 62, then 63 to 66
  openText(w.text());
  std::vector<Fields> faces;
  EXPECT_EQ(dxf_.scanColor(3, face_, [&](const FaceRecord& f) { faces.push_back(fieldsOf(f)); }),
            ScanResult::Ended);
  EXPECT_EQ(faces, std::vector<Fields>{recordOf(3, cornersOf(3))});
  EXPECT_EQ(dxf_.lineNo(), 66);
}

TEST_F(ScannerTest, OpeningASourceStartsAFreshScanOfIt) {
  // A scan that ended on the EOF entity of a file; the source then opened starts at its first
  // line, with neither the end nor the file's line count carried over.
  openText("0\nEOF\n");
  EXPECT_EQ(dxf_.nextEntity(), EntityScan::OtherEntity);
  ASSERT_TRUE(dxf_.endReached());

  DxfWriter w(false);
  w.begin().face(9, cornersOf(9)).end();
  dxf_.open(std::make_unique<testing::ChangingSource>(w.text()));
  EXPECT_EQ(dxf_.lineNo(), 0);
  EXPECT_FALSE(dxf_.endReached());
  // The first round reads the source as just opened. The restart at the foot of the loop puts the
  // scanner back at the beginning for the second, which must give the same face and the same 38
  // lines: 4 to begin, 30 for the face, 4 to end.
  for (int scan = 0; scan < 2; ++scan) {  // the second after restart()
    SCOPED_TRACE(scan);
    std::vector<Fields> faces;
    EXPECT_EQ(dxf_.scanColor(9, face_, [&](const FaceRecord& f) { faces.push_back(fieldsOf(f)); }),
              ScanResult::Ended);
    EXPECT_EQ(faces, std::vector<Fields>{recordOf(9, cornersOf(9))});
    EXPECT_EQ(dxf_.lineNo(), 38);
    dxf_.restart();
  }
}

// Drawings that a reader taking every line for a possible group code gets wrong. For each, the
// survey finds the colors of the faces marked found, every color's output pass finds exactly
// the found faces of its color in file order, and every scan ends on the same line; the same
// with CR LF and with LF.
TEST(ScannerFixturesTest, FindsEveryFaceOfTheDrawing) {
  // A face not marked found still has its color tried in the output passes, and the pass for that
  // color must come back empty.
  struct Face {
    std::int32_t color;
    Corners corners;
    bool found = true;
  };
  struct Row {
    const char* name;
    // A function and not a finished text, because the same drawing is written twice, once with
    // each line ending.
    std::function<void(DxfWriter&)> write;
    std::vector<Face> faces;  // in file order
    std::int32_t endLine;
  };
  const Row rows[] = {
      {"three faces with every z 0.0",
       [](DxfWriter& w) {
         w.begin().face(1, flatCorners(1)).face(2, flatCorners(2)).face(3, flatCorners(3)).end();
       },
       {{1, flatCorners(1)}, {2, flatCorners(2)}, {3, flatCorners(3)}},
       98},
      {"an entity on layer 0 just before a face",
       [](DxfWriter& w) {
         // The layer value 0 is followed by the face's own code 0. Taken for a code, it would
         // swallow that line as its value and the face would be lost.
         w.begin().pair("0", "POINT").pair("8", "0").face(6, cornersOf(6)).end();
       },
       {{6, cornersOf(6)}},
       42},
      {"a LINE ending at 0.0",
       [](DxfWriter& w) {
         w.begin().pair("0", "LINE").pair("8", "WALLS");
         w.pair("10", "0.0").pair("20", "0.0").pair("30", "0.0");
         w.pair("11", "1.0").pair("21", "1.0").pair("31", "0.0");
         w.face(2, cornersOf(2)).end();
       },
       {{2, cornersOf(2)}},
       54},
      {"a BLOCKS section before the ENTITIES",
       [](DxfWriter& w) {
         w.pair("0", "SECTION").pair("2", "BLOCKS");
         w.pair("0", "BLOCK").pair("8", "0").pair("2", "PART").pair("70", "0");
         w.pair("10", "0.0").pair("20", "0.0").pair("30", "0.0").pair("3", "PART");
         // Faces count wherever they stand, so the one inside the block is expected as well as the
         // one among the entities.
         w.face(5, cornersOf(5));
         w.pair("0", "ENDBLK").pair("8", "0").pair("0", "ENDSEC");
         w.begin().face(6, cornersOf(6)).end();
       },
       {{5, cornersOf(5)}, {6, cornersOf(6)}},
       94},
      {"a LINE on layer MYEOF",
       [](DxfWriter& w) {
         // EOF inside a longer value would match as an entity name; it is code 8 that keeps this
         // layer from ending the scan.
         w.begin().pair("0", "LINE").pair("8", "MYEOF");
         w.pair("10", "1.0").pair("20", "1.0").pair("30", "1.0");
         w.pair("11", "2.0").pair("21", "2.0").pair("31", "2.0");
         w.face(1, cornersOf(1)).end();
       },
       {{1, cornersOf(1)}},
       54},
      {"a face after the EOF entity",
       [](DxfWriter& w) { w.begin().face(1, cornersOf(1)).end().face(2, cornersOf(2)); },
       {{1, cornersOf(1)}, {2, cornersOf(2), false}},
       38},
      {"a 300-character comment",
       [](DxfWriter& w) {
         // Its characters from 256 on read as 0.
         w.begin().pair("999", std::string(255, 'c') + "0 and more" + std::string(35, 'c'));
         // The long comment must count as a single line: 4 + 2 + 60 + 4 = 70. Were it broken after
         // 255 characters, the rest would read as code 0 and shift the pairs behind it.
         w.face(1, cornersOf(1)).face(2, cornersOf(2)).end();
       },
       {{1, cornersOf(1)}, {2, cornersOf(2)}},
       70},
      {"a color line without a number",
       [](DxfWriter& w) {
         w.begin().face(5, cornersOf(5));
         // BYLAYER reads as color -1, so the face is surveyed and found under -1 like any other
         // color.
         w.rawFace("62", "BYLAYER", {"2.5"});
         w.end();
       },
       {{5, cornersOf(5)},
        {-1, {{{2.5f, 2.5f, 2.5f}, {2.5f, 2.5f, 2.5f}, {2.5f, 2.5f, 2.5f}, {2.5f, 2.5f, 2.5f}}}}},
       68},
      {"interleaved colors",
       [](DxfWriter& w) {
         // The bases run from 1 to 5 in file order, so a face given to the wrong pass or out of
         // turn shows in the comparison.
         w.begin().face(1, cornersOf(1)).face(2, cornersOf(2)).face(1, cornersOf(3));
         w.face(3, flatCorners(4)).face(2, cornersOf(5)).end();
       },
       {{1, cornersOf(1)},
        {2, cornersOf(2)},
        {1, cornersOf(3)},
        {3, flatCorners(4)},
        {2, cornersOf(5)}},
       158},
  };
  for (const Row& row : rows) {
    for (bool crlf : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (crlf ? ", CR LF" : ", LF"));
      DxfWriter w(crlf);
      row.write(w);
      TempDir dir;
      const std::string path = dir.file("drawing.dxf");
      writeFile(path, w.text());
      DxfScanner dxf;
      ASSERT_TRUE(dxf.open(path));

      // The survey returns distinct colors in ascending order, so the expected list is sorted and
      // then stripped of repeats; std::unique drops only neighbors and needs the sort first.
      std::vector<std::int32_t> expectedColors;
      std::vector<std::int32_t> allColors;
      for (const Face& face : row.faces) {
        allColors.push_back(face.color);
        if (face.found) expectedColors.push_back(face.color);
      }
      std::sort(expectedColors.begin(), expectedColors.end());
      expectedColors.erase(std::unique(expectedColors.begin(), expectedColors.end()),
                           expectedColors.end());
      std::sort(allColors.begin(), allColors.end());
      allColors.erase(std::unique(allColors.begin(), allColors.end()), allColors.end());

      SurveyResult survey = surveyColors(dxf);
      ASSERT_EQ(survey.failure, Failure::None);
      EXPECT_EQ(survey.colors, expectedColors);
      // The survey goes on to the end of the drawing even after it has met the last new color.
      EXPECT_EQ(dxf.lineNo(), row.endLine);

      for (std::int32_t color : allColors) {
        SCOPED_TRACE("pass for color " + std::to_string(color));
        std::vector<Fields> expected;
        for (const Face& face : row.faces) {
          if (face.found && face.color == color) expected.push_back(recordOf(color, face.corners));
        }
        // The survey, and each pass after it, leaves the scanner at the end, so every pass has to
        // go back to the first line.
        dxf.restart();
        FaceRecord record;
        std::vector<Fields> found;
        EXPECT_EQ(dxf.scanColor(color, record, [&](const FaceRecord& f) { found.push_back(fieldsOf(f)); }),
                  ScanResult::Ended);
        EXPECT_EQ(found, expected);
        // Holds for a pass that finds nothing too, such as color 2 in the drawing whose second
        // face follows the EOF entity.
        EXPECT_EQ(dxf.lineNo(), row.endLine);
      }
    }
  }
}

}  // namespace
}  // namespace facetor
