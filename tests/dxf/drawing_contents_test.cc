#include "dxf/drawing_contents.h"

#include <gtest/gtest.h>

#include <string>

namespace facetor {
namespace {

// However many types a drawing holds, and however long their names, the tally stays small:
// every entity is counted, only the first kMaxTypes types of fitting names are named.
TEST(DrawingContentsTest, TheTallyStaysSmall) {
  DrawingContents contents;
  for (int i = 0; i < 1000; ++i) contents.entityStarts("TYPE" + std::to_string(i));
  contents.entityStarts(std::string(50 << 20, 'L'));
  contents.entityStarts("3DSOLID");
  EXPECT_EQ(contents.entities(), 1002);
  EXPECT_EQ(contents.mostFrequent(1000).size(), DrawingContents::kMaxTypes);
  // ACIS types are counted apart from the named ones, beyond the cap too.
  ASSERT_EQ(contents.acis().size(), 1u);
  EXPECT_EQ(contents.acis()[0].count, 1);
}

TEST(DrawingContentsTest, OnlySectionsOfEntitiesAndBlocksAreCounted) {
  DrawingContents contents;
  for (const char* section : {"HEADER", "CLASSES", "TABLES", "OBJECTS", "ENTITIES", "BLOCKS"}) {
    contents.entityStarts("SECTION");
    ASSERT_TRUE(contents.awaitingSectionName());
    contents.sectionNamed(section);
    for (const char* name : {"LINE", "BLOCK", "ENDBLK", "VERTEX", "SEQEND"}) {
      contents.entityStarts(name);
    }
    contents.entityStarts("ENDSEC");
  }
  contents.entityStarts("EOF");
  ASSERT_EQ(contents.mostFrequent(5).size(), 1u);
  EXPECT_EQ(contents.mostFrequent(5)[0].type, "LINE");
  EXPECT_EQ(contents.entities(), 2);
}

}  // namespace
}  // namespace facetor
