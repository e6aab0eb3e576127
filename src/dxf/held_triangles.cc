#include "dxf/held_triangles.h"

#include <vector>

#include "parallel/worker.h"

namespace facetor {

PassEnd HeldTriangles::pass(std::int32_t color, Pass pass, Worker&, const OnChunk& onChunk) {
  PassEnd end;
  end.lineCount = lineCount_;
  if (color < 0 || color >= static_cast<std::int32_t>(triangles_.byColor.size())) return end;
  const TriangleList& list = triangles_.byColor[static_cast<std::size_t>(color)];
  if (list.size() == 0) return end;
  if (pass == Pass::Index) {
    onChunk(TriangleChunk{list.size(), nullptr});
    return end;
  }
  list.forEachChunk([&onChunk](const float* triangles, std::size_t count) {
    onChunk(TriangleChunk{static_cast<std::int64_t>(count), triangles});
  });
  return end;
}

std::vector<std::int32_t> HeldTriangles::colorsOf(const TrianglesByColor& triangles) {
  std::vector<std::int32_t> colors;
  for (std::size_t color = 0; color < triangles.byColor.size(); ++color) {
    if (triangles.byColor[color].size() != 0) colors.push_back(static_cast<std::int32_t>(color));
  }
  return colors;
}

namespace {

// A run of triangles held.
struct Run {
  const float* triangles;
  std::size_t count;
};

CornerBox boxOf(const Run* begin, const Run* end) {
  CornerBox box;
  for (const Run* run = begin; run != end; ++run) {
    for (std::size_t i = 0; i < 3 * run->count; ++i) box.addCorner(run->triangles + 3 * i);
  }
  return box;
}

// Below this many triangles a second thread costs more than it saves.
constexpr std::size_t kLeastSharedTriangles = std::size_t{1} << 16;

}  // namespace

CornerBox HeldTriangles::box() const {
  if (!triangles_.origin.relative) return {};
  std::vector<Run> runs;
  std::size_t triangles = 0;
  for (const TriangleList& list : triangles_.byColor) {
    list.forEachChunk([&](const float* chunk, std::size_t count) {
      runs.push_back({chunk, count});
      triangles += count;
    });
  }
  if (triangles < kLeastSharedTriangles) return boxOf(runs.data(), runs.data() + runs.size());
  // The runs in two halves of about as many triangles, the later one on a second thread; the
  // earlier half's box merged first, as one walk through all of them would find it.
  const Run* split = runs.data();
  for (std::size_t before = 0; before < triangles / 2; ++split) before += split->count;
  CornerBox later;
  CornerBox box;
  inParallel([&] { later = boxOf(split, runs.data() + runs.size()); },
             [&] { box = boxOf(runs.data(), split); });
  box.merge(later);
  return box;
}

}  // namespace facetor
