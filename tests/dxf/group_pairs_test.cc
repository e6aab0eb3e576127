#include "dxf/group_pairs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "test_streams.h"

namespace facetor {
namespace {

using testing::ChangingSource;

// Code lines and value lines skip the white space that every number reader skips (space, and
// tab to carriage return); a code line holds nothing else.
TEST(GroupPairReaderTest, LinesSkipTheWhiteSpaceOfNumbers) {
  GroupPairReader pairs(std::make_unique<ChangingSource>(
      " 10\t\r\n\v\f\r1.5\n\f20\v\n\t -2.5e1x\n\v70\n\r\v12\n 30 x\n1\n"));
  double real = 0;
  float coordinate = 0;
  std::int32_t integer = 0;

  ASSERT_EQ(pairs.next(), GroupPairReader::Step::Pair);
  EXPECT_EQ(pairs.code(), 10);
  ASSERT_TRUE(pairs.real(real));
  ASSERT_TRUE(pairs.real(coordinate));
  EXPECT_EQ(real, 1.5);
  EXPECT_EQ(coordinate, 1.5f);

  ASSERT_EQ(pairs.next(), GroupPairReader::Step::Pair);
  EXPECT_EQ(pairs.code(), 20);
  ASSERT_TRUE(pairs.real(real));
  EXPECT_EQ(real, -25.0);

  ASSERT_EQ(pairs.next(), GroupPairReader::Step::Pair);
  EXPECT_EQ(pairs.code(), 70);
  ASSERT_TRUE(pairs.integer(integer));
  EXPECT_EQ(integer, 12);

  EXPECT_EQ(pairs.next(), GroupPairReader::Step::BadCode);
}

}  // namespace
}  // namespace facetor
