#include "parallel/work_share.h"

#include <gtest/gtest.h>

#include <chrono>

namespace facetor {
namespace {

using std::chrono::milliseconds;

// Rounds in which the worker goes twice as fast as this thread move this thread's share from
// halves towards a third, where both would finish together, and no further; rounds that tell
// nothing (no items or no time on a side) leave it; a side far slower than the other still
// leaves it at least an eighth.
TEST(WorkShare, MovesTowardsTheSplitWhereBothFinishTogether) {
  WorkShare share;
  EXPECT_EQ(share.mine(1000), 500u);
  for (int round = 0; round < 20; ++round) {
    const std::size_t mine = share.mine(3000);
    // This thread takes 2 ms an item, the worker 1 ms.
    share.learn(mine, milliseconds(2 * mine), 3000 - mine, milliseconds(3000 - mine));
  }
  EXPECT_NEAR(share.share(), 1.0 / 3, 1e-3);

  const double before = share.share();
  share.learn(0, milliseconds(5), 100, milliseconds(5));
  share.learn(100, milliseconds(0), 100, milliseconds(5));
  share.learn(100, milliseconds(5), 100, milliseconds(-1));
  EXPECT_EQ(share.share(), before);

  for (int round = 0; round < 20; ++round)
    share.learn(1, milliseconds(1000), 1000, milliseconds(1));
  EXPECT_EQ(share.share(), WorkShare::kLeast);
  for (int round = 0; round < 20; ++round)
    share.learn(1000, milliseconds(1), 1, milliseconds(1000));
  EXPECT_EQ(share.share(), WorkShare::kMost);
  EXPECT_EQ(share.mine(8), 7u);
}

}  // namespace
}  // namespace facetor
