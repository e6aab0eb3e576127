#include "parallel/ordered_pieces.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace facetor {
namespace {

// Spins for about `units` short steps, as making a piece of text takes a while.
void work(unsigned units) {
  volatile unsigned done = 0;
  for (unsigned i = 0; i < units * 64; ++i) done = done + 1;
}

// However long each piece takes on any thread, and this thread now and then stalled for a
// long while (as when it hands the document to the system), every piece is put out once, in
// order, whichever of this thread and `workerCount` workers made it and however it went out.
void expectEveryPieceInOrder(std::size_t workerCount) {
  SCOPED_TRACE(::testing::Message() << workerCount << " workers");
  std::vector<std::unique_ptr<Worker>> owned;
  std::vector<Worker*> workers;
  for (std::size_t w = 0; w < workerCount; ++w) {
    owned.push_back(std::make_unique<Worker>());
    workers.push_back(owned.back().get());
  }
  OrderedPieces pieces(32);
  std::mt19937 random(7);
  for (const std::size_t count : {0u, 1u, 2u, 31u, 33u, 100u, 5000u}) {
    SCOPED_TRACE(count);
    std::string out;
    std::size_t direct = 0;
    std::vector<std::size_t> made(workerCount + 1);
    std::vector<unsigned> delays(count);
    for (unsigned& delay : delays)
      delay = random() % 100 == 0 ? 20000 : static_cast<unsigned>(random() % 200);
    auto text = [](std::size_t piece, char* at) {
      return at + std::snprintf(at, 32, "<%zu>", piece);
    };
    pieces.run(
        std::span<Worker* const>(workers), count, [&] { out = "begun "; },
        [&](std::size_t piece) {
          work(delays[piece]);
          char line[32];
          out.append(line, static_cast<std::size_t>(text(piece, line) - line));
          ++direct;
        },
        [&](std::size_t piece, char* at, int thread) {
          work(delays[piece]);
          ++made.at(static_cast<std::size_t>(thread));
          return text(piece, at);
        },
        [&](std::string_view piece) {
          if (random() % 50 == 0) work(20000);
          out.append(piece);
        });
    std::string expected = "begun ";
    for (std::size_t piece = 0; piece < count; ++piece) {
      char line[32];
      expected.append(line, static_cast<std::size_t>(text(piece, line) - line));
    }
    EXPECT_EQ(out, expected);
    EXPECT_EQ(direct + std::accumulate(made.begin(), made.end(), std::size_t{0}), count);
  }
}

TEST(OrderedPieces, PutsOutEveryPieceInOrderWhoeverMadeIt) {
  for (const std::size_t workers : {1u, 3u}) expectEveryPieceInOrder(workers);
}

#ifdef __linux__
// All threads on one processor, as on a machine whose other processors are busy: each waits
// for the others asleep, rather than spinning through its time slice while they cannot run
// (thousands of time slices for these pieces).
TEST(OrderedPieces, TakesTurnsOnOneProcessor) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  for (const std::size_t workers : {1u, 3u}) expectEveryPieceInOrder(workers);
  sched_setaffinity(0, sizeof before, &before);
}
#endif

}  // namespace
}  // namespace facetor
