#include "parallel/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace facetor {
namespace {

using namespace std::chrono_literals;

// Every work runs once, on a thread of its own, and this thread, done with its own, is called
// back again and again while the others go on.
TEST(InParallel, RunsEveryWorkAndCallsBackWhileItWaits) {
  std::vector<std::atomic<int>> runs(5);
  int calls = 0;
  inParallel(
      runs.size(),
      [&](std::size_t i) {
        std::this_thread::sleep_for(i == 3 ? 60ms : 1ms);
        ++runs[i];
      },
      [] {}, [&] { ++calls; }, 5ms);
  for (const std::atomic<int>& count : runs) EXPECT_EQ(count.load(), 1);
  EXPECT_GE(calls, 2);
}

}  // namespace
}  // namespace facetor
