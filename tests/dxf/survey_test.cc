#include "dxf/survey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dxf_writer.h"
#include "random_drawing.h"
#include "temp_dir.h"
#include "test_streams.h"

namespace facetor {
namespace {

using testing::TempDir;
using testing::writeFile;
using tools::Corner;
using tools::DxfWriter;

const std::array<Corner, 4> kCorners{{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};

// One survey of a DXF text written to a temporary file.
struct Survey {
  explicit Survey(const std::string& text) {
    writeFile(path, text);
    opened = dxf.open(path);
    if (opened) result = surveyColors(dxf);
  }

  TempDir dir;
  std::string path = dir.file("drawing.dxf");
  DxfScanner dxf;
  bool opened = false;
  SurveyResult result;
};

TEST(SurveyTest, CollectsDistinctColorsAscending) {
  std::vector<std::int32_t> allColors;
  for (std::int32_t color = 255; color >= 0; --color) allColors.push_back(color);
  allColors.push_back(0);  // a repeat does not count against the limit
  std::vector<std::int32_t> ascending(allColors.rbegin() + 1, allColors.rend());

  struct Row {
    const char* name;
    std::vector<std::int32_t> faceColors;  // in file order
    std::vector<std::int32_t> colors;
  };
  const Row rows[] = {
      {"repeats", {7, 1, 7, 3}, {1, 3, 7}},
      {"negative colors pass", {-3, 7, -1}, {-3, -1, 7}},
      {"color 0", {0}, {0}},
      {"all 256 colors", allColors, ascending},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DxfWriter w;
    w.begin();
    for (std::int32_t color : row.faceColors) w.face(color, kCorners);
    w.end();
    Survey survey(w.text());
    ASSERT_TRUE(survey.opened);
    EXPECT_EQ(survey.result.failure, Failure::None);
    EXPECT_TRUE(survey.result);
    EXPECT_EQ(survey.result.colors, row.colors);
    // The output passes start from the same scanner.
    EXPECT_TRUE(survey.dxf.isOpen());
  }
}

TEST(SurveyTest, ReadsNoCorners) {
  // Corner codes out of order are left to the output pass of that color.
  DxfWriter w;
  w.begin().rawFace("62", "4", {"1.0"},
                    std::array<std::string_view, 12>{"10", "11", "12", "13", "20", "21", "22", "23",
                                                     "30", "31", "32", "33"});
  w.end();
  Survey survey(w.text());
  ASSERT_TRUE(survey.opened);
  EXPECT_TRUE(survey.result);
  EXPECT_EQ(survey.result.colors, std::vector<std::int32_t>{4});
}

TEST(SurveyTest, StopsAtTheFirstFaultyFace) {
  struct Row {
    const char* name;
    std::function<void(DxfWriter&)> write;
    Failure failure;
    std::int32_t number;
    std::int32_t line;
  };
  const Row rows[] = {
      {"color above 255",
       [](DxfWriter& w) { w.begin().face(1, kCorners).face(300, kCorners).face(2, kCorners); },
       Failure::ColorAbove255, 300, 40},
      {"color 256", [](DxfWriter& w) { w.begin().face(256, kCorners).end(); },
       Failure::ColorAbove255, 256, 10},
      {"color above 255 after a 300-character comment",
       [](DxfWriter& w) { w.begin().pair("999", std::string(300, 'c')).face(300, kCorners).end(); },
       Failure::ColorAbove255, 300, 12},
      {"line 5 holds 10", [](DxfWriter& w) { w.begin().rawFace("", "", {"1.0"}).end(); },
       Failure::WrongColorCode, 10, 9},
      // The code line without a number leaves the code of the entity's 0 line.
      {"line 5 without a number",
       [](DxfWriter& w) { w.begin().rawFace("COLOR", "1", {"1.0"}).end(); },
       Failure::WrongColorCode, 0, 9},
      {"line 5 holds 63", [](DxfWriter& w) { w.begin().rawFace("63", "1", {"1.0"}).end(); },
       Failure::WrongColorCode, 63, 9},
      {"a faulty face after the first is never looked at",
       [](DxfWriter& w) {
         w.begin().face(1, kCorners).rawFace("", "", {"1.0"}).face(300, kCorners).end();
       },
       Failure::WrongColorCode, 10, 39},
      {"no faces, empty file", [](DxfWriter&) {}, Failure::NotDxf, 0, 2},
      {"no faces, EOF entity at the end",
       [](DxfWriter& w) { w.begin().pair("0", "LINE").pair("8", "0").pair("10", "0.0").end(); },
       Failure::NotDxf, 0, 14},
      {"no faces, text without numbers", [](DxfWriter& w) { w.line("hello").line("world"); },
       Failure::NotDxf, 0, 4},
      {"a face after the EOF entity", [](DxfWriter& w) { w.begin().end().face(1, kCorners); },
       Failure::NotDxf, 0, 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DxfWriter w(false);
    row.write(w);
    Survey survey(w.text());
    ASSERT_TRUE(survey.opened);
    EXPECT_FALSE(survey.result);
    EXPECT_EQ(survey.result.failure, row.failure);
    EXPECT_EQ(survey.result.number, row.number);
    EXPECT_EQ(survey.result.line, row.line);
    EXPECT_TRUE(survey.result.colors.empty());
    EXPECT_TRUE(survey.dxf.isOpen());
  }
}

TEST(SurveyTest, StopsAtA257thDistinctColor) {
  DxfWriter w;
  w.begin();
  for (std::int32_t color = -1; color >= -257; --color) w.face(color, kCorners);
  w.face(1, kCorners).end();
  // The 257th face starts on line 4 + 256 * 30 + 1 = 7685; its color line is 7690.
  Survey survey(w.text());
  ASSERT_TRUE(survey.opened);
  EXPECT_EQ(survey.result.failure, Failure::TooManyColors);
  EXPECT_EQ(survey.result.number, 257);
  EXPECT_EQ(survey.result.line, 7690);
  EXPECT_TRUE(survey.result.colors.empty());
}

}  // namespace
}  // namespace facetor

namespace facetor {
namespace {

// What a survey found, its index included, in a form to compare.
struct Finding {
  SurveyResult result;
  bool usable = false;
  std::int32_t endLine = 0;
  std::vector<std::int64_t> faces;  // colorId, position and line of every face in turn
  bool keepsCorners = false;
  std::vector<std::uint32_t> corners;  // the bits of every corner value kept, in turn

  bool operator==(const Finding& other) const {
    auto boxBits = [](const CornerBox& box) {
      return std::make_pair(std::bit_cast<std::array<std::uint32_t, 3>>(box.low),
                            std::bit_cast<std::array<std::uint32_t, 3>>(box.high));
    };
    return boxBits(result.box) == boxBits(other.result.box) &&
           result.failure == other.result.failure && result.number == other.result.number &&
           result.line == other.result.line && result.colors == other.result.colors &&
           usable == other.usable && endLine == other.endLine && faces == other.faces &&
           keepsCorners == other.keepsCorners && corners == other.corners;
  }
};

// The survey of `text`, in parts from the bytes of `splitsFrom` when there are any, taking over
// the back of the last part from `takeOverFrom` when that is not negative; read a few bytes at
// a time when `trickled`; with corners measured from `origin`.
Finding surveyInParts(const std::shared_ptr<const std::string>& text,
                      const std::vector<std::int64_t>& splitsFrom, bool trickled = false,
                      const CornerOrigin& origin = {}, std::int64_t takeOverFrom = -1) {
  DxfScanner dxf;
  if (trickled) {
    dxf.open(std::make_unique<testing::TricklingSource>(*text));
  } else {
    dxf.open(std::make_unique<MemorySource>(*text));
  }
  dxf.measureFrom(origin);
  FaceIndex index(std::size_t{1} << 16);  // room for every drawing here, quickly reserved
  Finding finding;
  finding.result = splitsFrom.empty() ? surveyColors(dxf, &index)
                                      : surveyColorsInParts(dxf, &index, splitsFrom, takeOverFrom);
  finding.usable = index.usable();
  if (finding.usable) finding.endLine = index.endLine();
  index.forEach([&](std::size_t colorId, std::int64_t position, std::int32_t line) {
    finding.faces.insert(finding.faces.end(),
                         {static_cast<std::int64_t>(colorId), position, std::int64_t{line}});
    return true;
  });
  finding.keepsCorners = index.keepsCorners();
  std::vector<const FaceCorners*> kept;
  index.corners().forEach([&](const FaceCorners& face) {
    kept.push_back(&face);
    for (const std::array<float, 4>* values : {&face.x, &face.y, &face.z}) {
      for (float value : *values) finding.corners.push_back(std::bit_cast<std::uint32_t>(value));
    }
  });
  if (finding.keepsCorners && finding.usable) {
    // The triangles counted by color as the corners were kept are those the kept faces make.
    std::vector<std::int64_t> made(FaceIndex::kColors);
    std::size_t face = 0;
    index.forEach([&](std::size_t colorId, std::int64_t, std::int32_t) {
      made[colorId] += trianglesOf(*kept[face++]);
      return true;
    });
    for (std::size_t colorId = 0; colorId < FaceIndex::kColors; ++colorId) {
      EXPECT_EQ(index.cornerTriangles(colorId), made[colorId]) << "color id " << colorId;
    }
  }
  return finding;
}

// The survey of `text` on one thread, or with `splitFrom` not negative in two parts from there.
Finding surveyOf(const std::shared_ptr<const std::string>& text, std::int64_t splitFrom,
                 bool trickled = false, const CornerOrigin& origin = {},
                 std::int64_t takeOverFrom = -1) {
  std::vector<std::int64_t> splitsFrom;
  if (splitFrom >= 0) splitsFrom.push_back(splitFrom);
  return surveyInParts(text, splitsFrom, trickled, origin, takeOverFrom);
}

// Whichever lines the later parts start at, and wherever the first takes over the back of
// the last part, the survey in parts finds what the survey on one thread finds: colors,
// failures with their lines, every face of the index and the corners kept.
TEST(SurveyInParts, FindsWhatOneThreadFinds) {
  std::mt19937 random(20261213);
  std::vector<std::shared_ptr<const std::string>> drawings;
  for (int i = 0; i < 80; ++i) {
    drawings.push_back(
        std::make_shared<const std::string>(testing::randomDrawing(random, i % 10 == 0)));
  }
  // More colors in both halves together than a drawing may use, and a 257th in the later half.
  for (int shift : {0, 60}) {
    DxfWriter w;
    w.begin();
    for (int color = 0; color < 200; ++color) w.face(color, kCorners);
    for (int color = 255; color >= shift; --color) w.face(color, kCorners);
    w.face(-1, kCorners);
    w.end();
    drawings.push_back(std::make_shared<const std::string>(w.text()));
  }
  int joined = 0;
  int kept = 0;
  int keptMany = 0;
  for (std::size_t d = 0; d < drawings.size(); ++d) {
    const std::string& text = *drawings[d];
    const Finding alone = surveyOf(drawings[d], -1);
    // Every line start in small drawings, some places in large ones.
    const std::size_t step = text.size() < 20000 ? 1 : text.size() / 8 + 1;
    for (std::size_t from = 0; from < text.size(); from += step) {
      if (step == 1 && from != 0 && text[from - 1] != '\n') continue;
      const Finding both = surveyOf(drawings[d], static_cast<std::int64_t>(from));
      ASSERT_TRUE(both == alone) << "drawing " << d << ", split from byte " << from << ": "
                                 << static_cast<int>(both.result.failure) << "/"
                                 << static_cast<int>(alone.result.failure) << " line "
                                 << both.result.line << "/" << alone.result.line << " colors "
                                 << both.result.colors.size() << "/" << alone.result.colors.size()
                                 << " usable " << both.usable << "/" << alone.usable << " corners "
                                 << both.keepsCorners << "/" << alone.keepsCorners << " end "
                                 << both.endLine << "/" << alone.endLine << " faces "
                                 << both.faces.size() << "/" << alone.faces.size() << "\n"
                                 << text.substr(0, 3000);
      ++joined;
      kept += both.keepsCorners;
      const auto takeOver = static_cast<std::int64_t>(from + 1 + random() % (text.size() - from));
      const Finding three =
          surveyOf(drawings[d], static_cast<std::int64_t>(from), false, {}, takeOver);
      ASSERT_TRUE(three == alone) << "drawing " << d << ", split from byte " << from
                                  << ", taken over from " << takeOver << ": "
                                  << static_cast<int>(three.result.failure) << "/"
                                  << static_cast<int>(alone.result.failure) << " line "
                                  << three.result.line << "/" << alone.result.line << " usable "
                                  << three.usable << "/" << alone.usable << " corners "
                                  << three.keepsCorners << "/" << alone.keepsCorners << " end "
                                  << three.endLine << "/" << alone.endLine;
      // At every third line, three to five parts, the further ones from random bytes after
      // the first.
      if (joined % 3 != 0) continue;
      std::vector<std::int64_t> splits = {static_cast<std::int64_t>(from)};
      for (std::size_t further = 1 + random() % 3; further > 0; --further) {
        splits.push_back(static_cast<std::int64_t>(from + 1 + random() % (text.size() - from)));
      }
      std::sort(splits.begin() + 1, splits.end());
      const Finding many =
          surveyInParts(drawings[d], splits, false, {}, d % 2 == 0 ? -1 : takeOver);
      ASSERT_TRUE(many == alone) << "drawing " << d << ", split from byte " << from << " in "
                                 << splits.size() + 1
                                 << " parts: " << static_cast<int>(many.result.failure) << "/"
                                 << static_cast<int>(alone.result.failure) << " line "
                                 << many.result.line << "/" << alone.result.line << " usable "
                                 << many.usable << "/" << alone.usable << " corners "
                                 << many.keepsCorners << "/" << alone.keepsCorners << " end "
                                 << many.endLine << "/" << alone.endLine;
      keptMany += many.keepsCorners;
    }
  }
  EXPECT_GT(joined, 5000);
  EXPECT_GT(kept, 1000);
  EXPECT_GT(keptMany, 300);
}

// An index that passes its budget only once the parts are put together, or already within the
// parts they share it out to, is given up as the index of the survey in one piece is; one that
// fits is kept whole.
TEST(SurveyInParts, KeepsTheIndexJustAsTheSurveyInOnePiece) {
  DxfWriter w;
  w.begin();
  for (int i = 0; i < 12000; ++i) w.face(1 + i % 4, kCorners);
  const std::string text = w.end().text();
  const auto quarter = static_cast<std::int64_t>(text.size() / 4);
  auto survey = [&](std::size_t budget, const std::vector<std::int64_t>& splitsFrom) {
    DxfScanner dxf;
    dxf.open(std::make_unique<MemorySource>(text));
    FaceIndex index(budget);
    const SurveyResult found = splitsFrom.empty() ? surveyColors(dxf, &index)
                                                  : surveyColorsInParts(dxf, &index, splitsFrom);
    EXPECT_TRUE(found);
    return std::make_pair(index.usable(), index.bytes());
  };
  const std::size_t whole = survey(FaceIndex::kDefaultBudget, {}).second;
  ASSERT_GT(whole, 8 * FaceIndex::kRoomStep);
  for (const std::size_t budget : {whole / 3, whole - 1, whole + 64, FaceIndex::kDefaultBudget}) {
    SCOPED_TRACE(budget);
    const auto alone = survey(budget, {});
    EXPECT_EQ(survey(budget, {quarter, 2 * quarter, 3 * quarter}), alone);
    EXPECT_EQ(alone.first, budget > whole);
  }
}

}  // namespace
}  // namespace facetor

namespace facetor {
namespace {

// The usual face's corners are read twelve pairs at once where the drawing's bytes are at
// hand; read a few bytes at a time, every line is read on its own. Both find the same, also
// measuring corners from an origin as the scene as drawn does.
TEST(SurveyLineByLine, FindsWhatTheWholeFaceReadingFinds) {
  std::mt19937 random(20261214);
  CornerOrigin relative;
  relative.relative = true;
  relative.anchor(1.5, -2.25, 1e-3);
  int kept = 0;
  for (int i = 0; i < 120; ++i) {
    const auto text =
        std::make_shared<const std::string>(testing::randomDrawing(random, i % 10 == 0));
    for (const CornerOrigin& origin : {CornerOrigin{}, relative}) {
      const Finding whole = surveyOf(text, -1, false, origin);
      const Finding lineByLine = surveyOf(text, -1, true, origin);
      ASSERT_TRUE(whole == lineByLine)
          << "drawing " << i << ", relative " << origin.relative << ":\n"
          << text->substr(0, 3000);
      kept += whole.keepsCorners;
    }
  }
  EXPECT_GT(kept, 10);
}

}  // namespace
}  // namespace facetor
