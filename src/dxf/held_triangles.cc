/*
 * Hands out triangles already in memory, one color at a time, and returns the same stored line
 * count from each pass, as no file is read here.
 */
#include "dxf/held_triangles.h"

#include <vector>

namespace facetor {

PassEnd HeldTriangles::pass(std::int32_t color, Pass pass, Worker&, const OnChunk& onChunk) {
  PassEnd end;
  end.lineCount = lineCount_;
  // A color that is negative, too large or without triangles gets no onChunk call, but still the
  // line count.
  if (color < 0 || color >= static_cast<std::int32_t>(triangles_.byColor.size())) return end;
  const TriangleList& list = triangles_.byColor[static_cast<std::size_t>(color)];
  if (list.size() == 0) return end;
  if (pass == Pass::Index) {
    onChunk(TriangleChunk{list.size(), nullptr});
    return end;
  }
  list.forEachChunk([&onChunk](const float* triangles, std::size_t count) {
    onChunk(TriangleChunk{static_cast<std::int64_t>(count), triangles, true});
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

CornerBox HeldTriangles::box() const {
  // Without a relative origin the stored box is withheld and a default one returned.
  return triangles_.origin.relative ? triangles_.box : CornerBox{};
}

}  // namespace facetor
