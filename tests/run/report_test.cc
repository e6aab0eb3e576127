/*
 * Checks the wording of the message boxes from the bottom up. First composeReport joins texts and
 * numbers, then failureMessage and describe turn a Result into such a text, and finally showReport
 * puts one into a box on a FakePlatform, which records it for comparison. The expected strings are
 * complete, line feeds included, so a change of wording in the messages has to be made here as
 * well.
 */
#include "run/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fake_platform.h"

namespace facetor {
namespace {

// The fields stand in the order in which composeReport takes them and in which they appear in the
// text, so a row can be written as a plain brace list.
struct Args {
  std::string_view text1;
  std::string_view text2;
  std::int32_t number1;
  std::string_view text3;
  std::string_view text4;
  std::int32_t number2;
};

std::string compose(const Args& a) {
  return composeReport(a.text1, a.text2, a.number1, a.text3, a.text4, a.number2);
}

// A number1 other than zero is followed by a line feed, and number2 by nothing. With zero, both
// the digits and the line feed go: the settings row ends right after its path. The smallest 32-bit
// number has no positive counterpart in that type, so it checks that the sign is handled without
// negating.
TEST(ComposeReport, JoinsTextsAndLeavesOutZeroNumbers) {
  struct Row {
    const char* name;
    Args args;
    const char* expected;
  };
  const Row rows[] = {
      {"1 settings unavailable",
       {msg::kSettingsUnavailable, "/opt/facetor.cfg", 0, "", "", 0},
       "Can't Find / Write cfg in the very Application folder: /opt/facetor.cfg"},
      {"extreme numbers",
       {"a", "", std::numeric_limits<std::int32_t>::min(), "b", "",
        std::numeric_limits<std::int32_t>::max()},
       "a-2147483648\nb2147483647"},
      {"nothing", {"", "", 0, "", "", 0}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(compose(row.args), row.expected);
  }
}

// Each failure a stage returns becomes its message word for word, with its number and line.
TEST(FailureMessage, EachFailureWordForWord) {
  // The result lists the failure, its number and its line, and in the last row a byte position as
  // well. That position takes the place of the line: 31 does not appear in the expected text.
  struct Row {
    Result result;
    const char* expected;
  };
  const Row rows[] = {
      {{Failure::CantOpenDxf, 0, 0}, "Can't open DXF file:\n\nC:\\data\\part.txt.dxf"},
      {{Failure::ColorAbove255, 300, 57},
       "Beyond Color Index limitation 255 < 300\nC:\\data\\part.txt.dxf line 57"},
      {{Failure::WrongColorCode, -5, 9},
       "Wrong DXF Color Code\nShould be 62 but -5\nC:\\data\\part.txt.dxf line 9"},
      // A code of 0 is left out together with its line feed.
      {{Failure::WrongColorCode, 0, 9},
       "Wrong DXF Color Code\nShould be 62 but C:\\data\\part.txt.dxf line 9"},
      {{Failure::NotDxf, 0, 12},
       "Probably Not DXF file:\nPlease check the file name/format!\nC:\\data\\part.txt.dxf "
       "line: 12"},
      {{Failure::TooManyColors, 257, 4000},
       "Beyond Color Count limitation 256 < 257\nC:\\data\\part.txt.dxf line 4000"},
      {{Failure::CornerMismatch, 21, 77},
       "Wrong COORDS + VERTICES Combination!\nxyz 1|2|3*10 + vert 0|1|2|3 <> 21\n"
       "C:\\data\\part.txt.dxf line 77"},
      {{Failure::CountMismatch, 5, 88},
       "Error while verifying polygon numbers!\n\nline: 88\n\nColorIndex: 5"},
      // Color 0 is left out as every zero second number is.
      {{Failure::CountMismatch, 0, 88},
       "Error while verifying polygon numbers!\n\nline: 88\n\nColorIndex: "},
      {{Failure::WriteFailed, 0, 0},
       "Can't write X3D file!\nWriting failed: the disk may be full\n\nC:\\data\\part.x3d"},
      {{Failure::BadGroupCode, 0, 7},
       "Wrong DXF Group Code\nNot an integer:\nC:\\data\\part.txt.dxf line 7"},
      {{Failure::CutPair, 0, 31},
       "DXF file ends inside a group code/value pair:\nC:\\data\\part.txt.dxf line 31"},
      {{Failure::UnknownBlock, 0, 44},
       "Unknown Block inserted:\nC:\\data\\part.txt.dxf line 44"},
      {{Failure::RecursiveBlock, 0, 45},
       "Block inserts itself:\nC:\\data\\part.txt.dxf line 45"},
      {{Failure::TooManyTriangles, 16777216, 46},
       "Beyond Triangle Count limitation 16777216\nC:\\data\\part.txt.dxf line 46"},
      {{Failure::NoFaces, 0, 3000},
       "No 3DFACE, polyface or polygon mesh in DXF file:\nC:\\data\\part.txt.dxf line 3000"},
      // A binary drawing: the byte where the pair starts, beyond 4 GiB too.
      {{Failure::CutPair, 0, 31, 5000000000},
       "DXF file ends inside a group code/value pair:\nC:\\data\\part.txt.dxf byte 5000000000"},
  };
  for (const Row& row : rows) {
    // The rows have no names, so the expected text identifies the one that failed.
    SCOPED_TRACE(row.expected);
    // Both paths are passed each time and the failure decides which is shown: WriteFailed names
    // the document, CountMismatch names no file, and the other rows name the drawing.
    Message message = failureMessage(row.result, "C:\\data\\part.txt.dxf", "C:\\data\\part.x3d");
    EXPECT_EQ(message.icon, IconKind::Error);
    EXPECT_EQ(message.text, row.expected);
  }
  // The library describes a failure in the same words, and a success not at all.
  EXPECT_EQ(describe({Failure::NotDxf, 0, 4}, "a.dxf"),
            "Probably Not DXF file:\nPlease check the file name/format!\na.dxf line: 4");
  // A Result with nothing set stands for success, so the text is empty even though a path is
  // given.
  EXPECT_EQ(describe({}, "a.dxf"), "");
}

// The path has 600 characters and is tried in two places: at the end of the text as text2, and in
// the middle as text3, where a cut would also lose the line number after it.
TEST(ComposeReport, LongPathIsNotCut) {
  std::string path = "/" + std::string(599, 'p');
  EXPECT_EQ(composeReport(msg::kCantOpenDxf, path, 0, "", "", 0),
            "Can't open DXF file:\n\n" + path);
  EXPECT_EQ(composeReport(msg::kColorAbove255, "", 300, path, msg::kLine, 57),
            "Beyond Color Index limitation 255 < 300\n" + path + " line 57");
}

TEST(ShowReport, ShowsOneBoxWithIconAndCaption) {
  testing::FakePlatform platform;
  int result =
      showReport(platform, IconKind::Warning, msg::kSettingsUnavailable, "x.cfg", 0, "", "", 0);
  EXPECT_EQ(result, kIdOk);
  // The box is read by index below, so the test must stop here if there is none.
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].icon, IconKind::Warning);
  EXPECT_EQ(platform.boxes[0].text, "Can't Find / Write cfg in the very Application folder: x.cfg");
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(platform.boxes[0].caption.rfind("Facetor ", 0), 0u) << platform.boxes[0].caption;
  // "Facetor " has 8 characters, so something has to follow it in the caption.
  EXPECT_GT(platform.boxes[0].caption.size(), 8u);

  // The same platform is used again and its records add up, so the second report is box 1.
  showReport(platform, IconKind::Error, msg::kCantOpenDxf, "a.dxf", 0, "", "", 0);
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[1].icon, IconKind::Error);
  // The caption depends neither on the icon nor on the text.
  EXPECT_EQ(platform.boxes[1].caption, platform.boxes[0].caption);
}

}  // namespace
}  // namespace facetor
