// Every way the fixed reader's face source reaches the faces gives, pass by pass, what reading
// the whole drawing for every pass gives: the same triangles, failure, code, line and line
// count.

#include "dxf/fixed_layout_faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dxf/byte_source.h"
#include "dxf/survey.h"
#include "dxf_writer.h"
#include "materials/color_table.h"
#include "parallel/worker.h"
#include "random_drawing.h"
#include "test_streams.h"
#include "x3d/color_groups.h"
#include "x3d/output_buffer.h"

namespace facetor {
namespace {

using tools::Corner;
using tools::DxfWriter;

// A drawing in memory that counts the bytes read from it, by every reader of it on any thread;
// `trickled`, it hands them out a few at a time, as TricklingSource does.
class CountingSource : public MemorySource {
 public:
  using Count = std::shared_ptr<std::atomic<std::int64_t>>;

  CountingSource(std::shared_ptr<const std::string> text, Count bytes, bool trickled)
      : MemorySource(*text),
        text_(std::move(text)),
        bytes_(std::move(bytes)),
        trickled_(trickled) {}

  std::size_t read(char* data, std::size_t size) override {
    if (trickled_) size = std::min(size, testing::TricklingSource::kBytesPerRead);
    const std::size_t part = MemorySource::read(data, size);
    *bytes_ += static_cast<std::int64_t>(part);
    return part;
  }
  std::unique_ptr<ByteSource> reopen() override {
    return std::make_unique<CountingSource>(text_, bytes_, trickled_);
  }

 private:
  std::shared_ptr<const std::string> text_;
  Count bytes_;
  bool trickled_;
};

// What one pass gave and how it ended.
struct PassRecord {
  std::int32_t color;
  Pass pass;
  Failure failure;
  std::int32_t number;
  std::int32_t line;
  std::int32_t lineCount;
  std::int64_t triangles;
  std::vector<float> corners;  // of the point pass only: an index pass may give only a count

  auto fields() const {
    return std::tie(color, pass, failure, number, line, lineCount, triangles, corners);
  }
  bool operator==(const PassRecord& other) const { return fields() == other.fields(); }
};

struct Reading {
  std::vector<PassRecord> passes;
  std::int64_t bytesAfterSurvey = 0;
};

// Surveys `drawing` with an index of `budget` bytes (0: none), in parts from the bytes of
// `splitsFrom` where there are any, then runs both passes of every color through the face
// source, as the document writer does, up to the first that fails; `trickled`, reads the
// drawing a few bytes at a time.
Reading readAll(const std::string& drawing, std::size_t budget, bool trickled = false,
                const std::vector<std::int64_t>& splitsFrom = {}) {
  auto text = std::make_shared<const std::string>(drawing);
  auto bytes = std::make_shared<std::atomic<std::int64_t>>(0);
  DxfScanner dxf;
  dxf.open(std::make_unique<CountingSource>(text, bytes, trickled));
  FaceIndex index(budget);
  const SurveyResult survey = surveyColorsInParts(dxf, budget != 0 ? &index : nullptr, splitsFrom);
  Reading reading;
  if (!survey) return reading;
  dxf.restart();
  const std::int64_t surveyed = *bytes;
  FixedLayoutFaces faces(dxf, index, survey.colors);
  Worker worker;
  for (std::int32_t color : survey.colors) {
    for (Pass pass : {Pass::Index, Pass::Points}) {
      PassRecord record{color, pass, Failure::None, 0, 0, 0, 0, {}};
      const PassEnd end = faces.pass(color, pass, worker, [&](const TriangleChunk& chunk) {
        EXPECT_GT(chunk.count, 0);
        record.triangles += chunk.count;
        if (pass == Pass::Points) {
          EXPECT_NE(chunk.corners, nullptr);
          record.corners.insert(record.corners.end(), chunk.corners,
                                chunk.corners + TriangleChunk::kFloats * chunk.count);
        }
      });
      record.failure = end.failure;
      record.number = end.number;
      record.line = end.line;
      record.lineCount = end.lineCount;
      EXPECT_EQ(faces.lineCount(), end.lineCount);
      reading.passes.push_back(std::move(record));
      if (!end) break;
    }
    if (!reading.passes.empty() && reading.passes.back().failure != Failure::None) break;
  }
  reading.bytesAfterSurvey = *bytes - surveyed;
  return reading;
}

// A clean drawing: `faces` faces of colors 1 to `colors` in turn, quads and triangles.
std::string cleanDrawing(int faces, int colors) {
  DxfWriter dxf(false);
  dxf.begin();
  for (int i = 0; i < faces; ++i) {
    const auto f = static_cast<float>(i);
    const Corner last = i % 3 == 0 ? Corner{f + 2, 1, 0.5f} : Corner{f, 1, 0.25f * f};
    dxf.face(1 + i % colors, {{{f, 0, 0}, {f + 1, 0, 1.5f}, {f + 2, 1, 0.5f}, last}});
  }
  return dxf.end().text();
}

TEST(FixedLayoutFaces, EveryWayGivesWhatTheWholeDrawingGives) {
  const std::string small = cleanDrawing(60, 3);
  const std::string large = cleanDrawing(900, 2);
  // A face whose x of corner 0 holds no number keeps the value the face before it left.
  std::string numberless = cleanDrawing(40, 3);
  const std::size_t value = numberless.find("\n10\n", numberless.size() / 2);
  ASSERT_NE(value, std::string::npos);
  numberless[value + 4] = 'X';
  struct Case {
    const char* way;
    const std::string& drawing;
    std::size_t budget;
    bool readsNothingMore;  // nothing is read after the survey
  };
  const Case cases[] = {
      {"corners kept by the survey", small, FaceIndex::kDefaultBudget, true},
      // A third of the budget holds the faces of one or two colors at a time.
      {"batches of colors, each read once", small, 3 * 48 * 45, false},
      // A third of the budget holds 20 faces, of 450 per color.
      {"large colors read in sweeps", large, 3 * 48 * 20, false},
      {"passes in their order, through the index", numberless, FaceIndex::kDefaultBudget, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    const Reading whole = readAll(c.drawing, 0);
    ASSERT_FALSE(whole.passes.empty());
    EXPECT_EQ(whole.passes.back().failure, Failure::None);
    const Reading read = readAll(c.drawing, c.budget);
    EXPECT_EQ(read.passes, whole.passes);
    if (c.readsNothingMore) {
      EXPECT_EQ(read.bytesAfterSurvey, 0);
    }
  }
}

TEST(FixedLayoutFaces, GeneratedDrawingsGiveWhatTheWholeDrawingGives) {
  std::mt19937 random(20261213);
  for (int i = 0; i < 150; ++i) {
    const std::string drawing = testing::randomDrawing(random, i % 10 == 0);
    SCOPED_TRACE("drawing " + std::to_string(i) + ":\n" + drawing.substr(0, 2000));
    const Reading whole = readAll(drawing, 0);
    for (std::size_t budget : {FaceIndex::kDefaultBudget, std::size_t{20'000}, std::size_t{3000}}) {
      SCOPED_TRACE("budget " + std::to_string(budget));
      EXPECT_EQ(readAll(drawing, budget).passes, whole.passes);
    }
    // Every line read on its own, as where a face runs past the part of the drawing read.
    EXPECT_EQ(readAll(drawing, 0, true).passes, whole.passes);
    // Surveyed in four parts, the corners each kept held by the part that read them.
    const auto quarter = static_cast<std::int64_t>(drawing.size() / 4);
    EXPECT_EQ(
        readAll(drawing, FaceIndex::kDefaultBudget, false, {quarter, 2 * quarter, 3 * quarter})
            .passes,
        whole.passes);
    if (::testing::Test::HasFailure()) return;
  }
}

// A face source whose drawing changes, in place and at the same size, before the first point
// pass: the survey's stamp cannot tell.
class ChangingBeforePoints : public FaceSource {
 public:
  ChangingBeforePoints(FaceSource& faces, std::function<void()> change)
      : faces_(faces), change_(std::move(change)) {}

  PassEnd pass(std::int32_t color, Pass pass, Worker& worker, const OnChunk& onChunk) override {
    if (pass == Pass::Points && change_) std::exchange(change_, nullptr)();
    return faces_.pass(color, pass, worker, onChunk);
  }
  std::int32_t lineCount() const override { return faces_.lineCount(); }
  const CornerOrigin& origin() const override { return faces_.origin(); }
  CornerBox box() const override { return faces_.box(); }

 private:
  FaceSource& faces_;
  std::function<void()> change_;
};

TEST(FixedLayoutFaces, ADrawingChangedBetweenThePassesFailsTheCountCheck) {
  // Face 0, of color 1, is a triangle until its fourth z becomes 0.7000: then it makes two.
  std::string drawing = cleanDrawing(900, 2);
  const std::size_t fourthZ = drawing.find("\n33\n0.5000\n");
  ASSERT_NE(fourthZ, std::string::npos);
  struct Case {
    const char* way;
    std::size_t budget;
    bool countsDiffer;  // false: the faces were held from before the change
  };
  const Case cases[] = {
      {"whole passes", 0, true},
      {"corners kept by the survey", FaceIndex::kDefaultBudget, false},
      {"large colors read in sweeps", 3 * 48 * 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    std::string text = drawing;
    DxfScanner dxf;
    dxf.open(std::make_unique<MemorySource>(text));
    FaceIndex index(c.budget);
    const SurveyResult survey = surveyColors(dxf, c.budget != 0 ? &index : nullptr);
    ASSERT_TRUE(survey);
    dxf.restart();
    FixedLayoutFaces fixed(dxf, index, survey.colors);
    ChangingBeforePoints faces(fixed, [&] { text[fourthZ + 6] = '7'; });
    ColorTable colors;
    for (std::int32_t color : survey.colors) colors.push_back({color, "x"});
    StringSink sink;
    OutputBuffer out(sink);
    const ColorGroupsResult groups = writeColorGroups(faces, colors, "in.dxf", out);
    EXPECT_EQ(groups.failure, c.countsDiffer ? Failure::CountMismatch : Failure::None);
    if (c.countsDiffer) {
      EXPECT_EQ(groups.number, 1);
    }
  }
}

}  // namespace
}  // namespace facetor
