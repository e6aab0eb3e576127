#pragma once

#include <cstdint>
#include <vector>

#include "dxf/any_layout_reader.h"
#include "dxf/face_source.h"

namespace facetor {

/// The triangles of a drawing read whole, held in memory by color, as a face source: both
/// passes of a color give its triangles as they are held, the index pass only their count.
class HeldTriangles : public FaceSource {
 public:
  /// `lineCount` is what reading the drawing counted.
  HeldTriangles(const TrianglesByColor& triangles, std::int32_t lineCount)
      : triangles_(triangles), lineCount_(lineCount) {}

  PassEnd pass(std::int32_t color, Pass pass, Worker& worker, const OnChunk& onChunk) override;
  std::int32_t lineCount() const override { return lineCount_; }
  const CornerOrigin& origin() const override { return triangles_.origin; }
  CornerBox box() const override;

  /// The colors that hold triangles, ascending.
  static std::vector<std::int32_t> colorsOf(const TrianglesByColor& triangles);

 private:
  const TrianglesByColor& triangles_;
  std::int32_t lineCount_;
};

}  // namespace facetor
