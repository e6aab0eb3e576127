#include "dxf/block_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "dxf/layer_table.h"

namespace facetor {
namespace {

// A table built by hand, without a drawing: a block of one triangle, placed twice by a block
// that is placed three times by another.
class BlockTableTest : public ::testing::Test {
 protected:
  InsertRecord insertOf(std::string_view name, std::int32_t columns, std::int32_t line) {
    InsertRecord insert;
    insert.block = blocks.idOf(name);
    insert.colorRule = kColorByBlock;
    insert.columns = columns;
    insert.placement.axes[0] = {1, 0, 0};
    insert.placement.axes[1] = {0, 1, 0};
    insert.placement.axes[2] = {0, 0, 1};
    insert.placement.columnStep = {10, 0, 0};
    insert.line = line;
    return insert;
  }
  void defineWithTriangle(std::string_view name) {
    blocks.beginDefinition(name, {});
    float* triangle = blocks.addTriangle(kColorByBlock, 0);
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::copy(corners, corners + 9, triangle);
    blocks.endDefinition();
  }
  void defineWithInsert(std::string_view name, const InsertRecord& insert) {
    blocks.beginDefinition(name, {});
    blocks.addInsert(insert);
    blocks.endDefinition();
  }

  LayerTable layers;
  BlockTable blocks{layers};
};

TEST_F(BlockTableTest, NestedBlocksAreCountedAndPlaced) {
  defineWithTriangle("leaf");
  defineWithInsert("pair", insertOf("LEAF", 2, 1));
  defineWithInsert("six", insertOf("Pair", 3, 2));
  const InsertRecord top = insertOf("six", 1, 3);
  const BlockCount count = blocks.count(top);
  ASSERT_EQ(count.outcome, BlockCount::Outcome::Counted);
  // One triangle per leaf, and one for every insert met: pair = 1 + 2, six = 1 + 3 * 3.
  EXPECT_EQ(blocks.expandedSize(blocks.idOf("leaf")), 1u);
  EXPECT_EQ(blocks.expandedSize(blocks.idOf("pair")), 3u);
  EXPECT_EQ(blocks.expandedSize(blocks.idOf("six")), 10u);

  TrianglesByColor faces;
  blocks.placeCopies(top, 5, faces);
  EXPECT_EQ(faces.triangles, 6);
  ASSERT_EQ(faces.byColor[5].size(), 6);
  EXPECT_EQ(faces.byColor[5].at(5)[0], 30.0f);  // the last copy: 20 for six, 10 for pair
}

TEST_F(BlockTableTest, ABlockThatInsertsItselfIsRefusedAtItsInsert) {
  blocks.beginDefinition("outer", {});
  blocks.addInsert(insertOf("inner", 1, 1));
  blocks.endDefinition();
  defineWithInsert("inner", insertOf("outer", 1, 2));
  const BlockCount count = blocks.count(insertOf("outer", 1, 3));
  ASSERT_EQ(count.outcome, BlockCount::Outcome::RecursiveBlock);
  EXPECT_EQ(count.stoppedAt->line, 2);
}

TEST_F(BlockTableTest, AnInsertOfAnUndefinedBlockIsFound) {
  defineWithInsert("outer", insertOf("missing", 1, 1));
  // The count names the insert where it stopped, which must live as long as the finding.
  const InsertRecord outer = insertOf("outer", 1, 2);
  BlockCount count = blocks.count(outer);
  ASSERT_EQ(count.outcome, BlockCount::Outcome::UndefinedBlock);
  EXPECT_EQ(count.stoppedAt->line, 1);
  const InsertRecord missing = insertOf("missing", 1, 3);
  count = blocks.count(missing);
  ASSERT_EQ(count.outcome, BlockCount::Outcome::UndefinedBlock);
  EXPECT_EQ(count.stoppedAt->line, 3);
  // Once defined, the count that failed succeeds.
  defineWithTriangle("missing");
  EXPECT_EQ(blocks.count(insertOf("outer", 1, 4)).outcome, BlockCount::Outcome::Counted);
  EXPECT_EQ(blocks.expandedSize(blocks.idOf("outer")), 2u);
}

TEST_F(BlockTableTest, ASecondDefinitionIsPassedOver) {
  defineWithTriangle("leaf");
  blocks.beginDefinition("leaf", {});
  EXPECT_TRUE(blocks.passingOver());
  EXPECT_FALSE(blocks.defining());
  blocks.endDefinition();
  EXPECT_FALSE(blocks.passingOver());
}

}  // namespace
}  // namespace facetor
