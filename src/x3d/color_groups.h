#pragma once

#include <cstdint>
#include <string_view>

#include "dxf/face_index.h"
#include "dxf/scanner.h"
#include "facetor/facetor.h"
#include "materials/color_table.h"
#include "x3d/output_buffer.h"

namespace facetor {

/// What the color groups leave for the rest of the document.
struct ColorGroupsResult : Result {
  std::int64_t triangles = 0;  // triangles written over all colors
  std::int32_t halfSize = 0;   // the scale box's half size: the largest z, as an integer
};

/// Writes one group per color of `colors`, in order: a transform named after the color holding
/// an indexed face set of triangles and an appearance that instances the color's material
/// prototype. Each color costs two scans of the drawing: the index pass writes the index list,
/// the point pass the points, and their triangle counts must agree.
///
/// Fails with CornerMismatch (number: the code read; the document then ends with two comment
/// lines naming the code and `dxfPath` with the line), with CountMismatch (number: the color)
/// or, once a color is written, with WriteFailed when the sink has refused text.
///
/// With a usable `index` of the drawing from its survey, the passes read only the faces of
/// their color, and with the same outcome: the same document, failure, number and line.
ColorGroupsResult writeColorGroups(DxfScanner& dxf, const ColorTable& colors,
                                   std::string_view dxfPath, OutputBuffer& out,
                                   const FaceIndex* index = nullptr);

/// The number of triangles a face makes: 2, unless corner 3 repeats corner 2 exactly.
inline int trianglesOf(const FaceRecord& face) {
  bool second = face.x[3] != face.x[2] || face.y[3] != face.y[2] || face.z[3] != face.z[2];
  return second ? 2 : 1;
}

/// Raises `halfSize` to the integer part of `z` when z is larger, saturating at the largest
/// 32-bit integer.
void updateHeight(std::int32_t& halfSize, float z);

}  // namespace facetor
