#include "parallel/ordered_pieces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace facetor {
namespace {

// Spins for about `units` short steps, as making a piece of text takes a while.
void work(unsigned units) {
  volatile unsigned done = 0;
  for (unsigned i = 0; i < units * 64; ++i) done = done + 1;
}

// However long each piece takes on either thread, and this thread now and then stalled for a
// long while (as when it hands the document to the system), every piece is put out once, in
// order, whichever thread made it and however it went out.
TEST(OrderedPieces, PutsOutEveryPieceInOrderWhoeverMadeIt) {
  Worker worker;
  ASSERT_TRUE(worker.parallel());
  OrderedPieces pieces(32);
  std::mt19937 random(7);
  for (const std::size_t count : {0u, 1u, 2u, 31u, 33u, 100u, 5000u}) {
    SCOPED_TRACE(count);
    std::string out;
    std::size_t direct = 0;
    std::size_t made[2] = {0, 0};
    std::vector<unsigned> delays(count);
    for (unsigned& delay : delays)
      delay = random() % 100 == 0 ? 20000 : static_cast<unsigned>(random() % 200);
    auto text = [](std::size_t piece, char* at) {
      return at + std::snprintf(at, 32, "<%zu>", piece);
    };
    pieces.run(
        worker, count, [&] { out = "begun "; },
        [&](std::size_t piece) {
          work(delays[piece]);
          char line[32];
          out.append(line, static_cast<std::size_t>(text(piece, line) - line));
          ++direct;
        },
        [&](std::size_t piece, char* at, int thread) {
          work(delays[piece]);
          ++made[thread];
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
    EXPECT_EQ(direct + made[0] + made[1], count);
  }
}

}  // namespace
}  // namespace facetor
