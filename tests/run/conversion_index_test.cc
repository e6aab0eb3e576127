// The passes read the faces through the survey's index, or the whole drawing when there is no
// index: the outcome must be the same byte for byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dxf_writer.h"
#include "random_drawing.h"
#include "run/conversion.h"
#include "test_streams.h"

namespace facetor {
namespace {

using testing::number;
using testing::randomDrawing;
using tools::DxfWriter;

struct Outcome {
  Result opened;
  ConversionResult written;
  std::string document;
  bool indexed = false;
};

// Converts `drawing` with an index of at most `budget` bytes (0: none).
Outcome convert(const std::string& drawing, std::size_t budget) {
  Outcome outcome;
  Conversion conversion;
  conversion.setIndexBudget(budget);
  outcome.opened = conversion.open(std::make_unique<MemorySource>(drawing), "in.dxf");
  outcome.indexed = conversion.indexed();
  if (!outcome.opened) return outcome;
  conversion.prepareMaterials(7, {});
  StringSink sink;
  outcome.written = conversion.write(sink, ConversionOptions{});
  outcome.document = std::move(sink.text);
  return outcome;
}

void expectSame(const Outcome& indexed, const Outcome& full) {
  EXPECT_EQ(indexed.opened.failure, full.opened.failure);
  EXPECT_EQ(indexed.opened.number, full.opened.number);
  EXPECT_EQ(indexed.opened.line, full.opened.line);
  EXPECT_EQ(indexed.written.failure, full.written.failure);
  EXPECT_EQ(indexed.written.number, full.written.number);
  EXPECT_EQ(indexed.written.line, full.written.line);
  EXPECT_EQ(indexed.written.linesParsed, full.written.linesParsed);
  EXPECT_EQ(indexed.written.triangles, full.written.triangles);
  EXPECT_EQ(indexed.document, full.document);
}

// Checks that the index and the full scans give the same outcome, also with budgets whose
// third holds the faces of a few colors, or of part of a color, at a time; returns the outcome
// with the whole index.
Outcome expectSameBothWays(const std::string& drawing) {
  Outcome full = convert(drawing, 0);
  EXPECT_FALSE(full.indexed);
  Outcome indexed = convert(drawing, FaceIndex::kDefaultBudget);
  expectSame(indexed, full);
  for (std::size_t budget : {3000, 20'000}) expectSame(convert(drawing, budget), full);
  return indexed;
}

TEST(ConversionIndex, GeneratedDrawingsConvertAlikeWithAndWithoutTheIndex) {
  std::mt19937 random(20261212);
  int indexed = 0;
  int failed = 0;
  for (int i = 0; i < 400; ++i) {
    const bool large = i % 20 == 0;
    const std::string drawing = randomDrawing(random, large);
    SCOPED_TRACE("drawing " + std::to_string(i) + ":\n" + drawing.substr(0, 2000));
    Outcome outcome = expectSameBothWays(drawing);
    if (::testing::Test::HasFailure()) return;
    indexed += outcome.indexed;
    failed += !outcome.opened || !outcome.written;
  }
  // The drawings exercise both ways, and both outcomes.
  EXPECT_GT(indexed, 100);
  EXPECT_GT(failed, 40);
  EXPECT_LT(failed, 360);
}

std::string face(std::int32_t color, const std::vector<std::string>& values) {
  DxfWriter dxf;
  dxf.pair("0", "3DFACE").pair("8", "0").pair("62", number(color));
  for (std::size_t i = 0; i < 12; ++i) {
    dxf.pair(DxfWriter::kCornerCodes[i], values[i < values.size() ? i : values.size() - 1]);
  }
  return dxf.text();
}

std::string drawing(const std::vector<std::string>& faces) {
  std::string text = DxfWriter().begin().text();
  for (const std::string& f : faces) text += f;
  return text + DxfWriter().end().text();
}

TEST(ConversionIndex, NumberlessValueKeepsTheLastValueOfThePreviousColor) {
  // x0 of the color 3 faces has no number: they keep 7, read last in color 2's point pass,
  // though a face of color 1 comes later in the file. With the smaller budget colors 1 and 2
  // are read together, before color 3.
  std::vector<std::string> faces;
  for (int i = 0; i < 7; ++i) faces.push_back(face(1, {"8", "1", "2", "3"}));
  for (int i = 0; i < 8; ++i) faces.push_back(face(2, {i == 7 ? "7" : "6", "1", "2", "3"}));
  faces.push_back(face(1, {"8", "1", "2", "3"}));
  for (int i = 0; i < 5; ++i) faces.push_back(face(3, {"X", "4", "5", "6"}));
  const std::string text = drawing(faces);
  Outcome outcome = expectSameBothWays(text);
  EXPECT_TRUE(outcome.indexed);
  ASSERT_TRUE(outcome.written);
  const auto group3 = outcome.document.find("Color3Group");
  ASSERT_NE(group3, std::string::npos);
  EXPECT_NE(outcome.document.find("<Coordinate point='\r\n-7.00000 5.00000 -4.00000\r\n", group3),
            std::string::npos);
}

TEST(ConversionIndex, NumberlessValueMakesTheCountCheckFailOnAnUnchangedDrawing) {
  // The first face's x3 has no number: the index pass finds 0 there (one triangle), the point
  // pass the 5 of the second face (two triangles).
  const std::vector<std::string> first = {"0", "0", "0", "1", "0", "0",
                                          "0", "1", "0", "X", "1", "0"};
  const std::vector<std::string> second = {"0", "0", "0", "1", "0", "0",
                                           "0", "1", "0", "5", "1", "0"};
  const std::string text = drawing({face(1, first), face(1, second)});
  Outcome outcome = expectSameBothWays(text);
  EXPECT_TRUE(outcome.indexed);
  EXPECT_EQ(outcome.written.failure, Failure::CountMismatch);
  EXPECT_EQ(outcome.written.number, 1);
  EXPECT_EQ(outcome.written.line, 68);  // where the point pass ended: the EOF line
}

TEST(ConversionIndex, CornerCodeFailureInTheSecondColor) {
  DxfWriter axisByAxis;
  axisByAxis.rawFace("62", "2", {"1"},
                     std::array<std::string_view, 12>{"10", "11", "12", "13", "20", "21", "22",
                                                      "23", "30", "31", "32", "33"});
  const std::string text = drawing({face(1, {"1"}), axisByAxis.text(), face(1, {"2"})});
  Outcome outcome = expectSameBothWays(text);
  EXPECT_TRUE(outcome.indexed);
  EXPECT_EQ(outcome.written.failure, Failure::CornerMismatch);
  EXPECT_EQ(outcome.written.number, 11);
  EXPECT_EQ(outcome.written.line, 43);  // the second code line of the face
  EXPECT_NE(outcome.document.find("</Transform>\r\n</Transform><!-- wholeObject End -->"),
            std::string::npos);
}

TEST(ConversionIndex, FacesInBlocksAndEntitiesAreBothRead) {
  DxfWriter dxf;
  dxf.pair("0", "SECTION").pair("2", "BLOCKS").pair("0", "BLOCK");
  dxf.face(3, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
  dxf.pair("0", "ENDBLK").pair("0", "ENDSEC").begin();
  dxf.face(3, {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {1, 1, 1}}});
  dxf.face(1, {{{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}}});
  dxf.end();
  Outcome outcome = expectSameBothWays(dxf.text());
  EXPECT_TRUE(outcome.indexed);
  EXPECT_EQ(outcome.written.triangles, 5);
}

TEST(ConversionIndex, DrawingBeyondTheBudgetIsReadWhole) {
  DxfWriter dxf;
  dxf.begin();
  for (int i = 0; i < 600; ++i) {
    auto z = static_cast<float>(i % 7);
    dxf.face(1 + i % 5, {{{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, 0}}});
  }
  dxf.end();
  const Outcome whole = convert(dxf.text(), 0);
  // A budget for some faces only, and budgets whose faces are read a few colors at a time
  // (a third of the budget holds the faces read at once), or color by color.
  for (std::size_t budget : {std::size_t{64}, std::size_t{3000}, std::size_t{20'000},
                             std::size_t{100'000}, FaceIndex::kDefaultBudget}) {
    SCOPED_TRACE(budget);
    Outcome outcome = convert(dxf.text(), budget);
    EXPECT_EQ(outcome.indexed, budget > 64);
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.written.linesParsed, whole.written.linesParsed);
    EXPECT_EQ(outcome.document, whole.document);
  }
}

}  // namespace
}  // namespace facetor
