#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>

#include "dxf/face_source.h"
#include "facetor/facetor.h"
#include "materials/color_table.h"
#include "x3d/number_text.h"
#include "x3d/output_buffer.h"

namespace facetor {

/// What the color groups leave for the rest of the document.
struct ColorGroupsResult : Result {
  std::int64_t triangles = 0;  // triangles written over all colors
  std::int32_t halfSize = 0;   // the scale box's half size: the largest z, as an integer
};

/// Writes one group per color of `colors`, in order: a transform named after the color holding
/// an indexed face set of triangles and an appearance that instances the color's material
/// prototype. Each color takes two passes of `faces`: the index pass gives the index list, the
/// point pass the points, and their triangle counts must agree. A group opens at its first
/// triangle, so a color that no pass finds gets no group at all.
///
/// Fails with CornerMismatch (number: the code read; the document then ends with two comment
/// lines naming the code and `dxfPath` with the line), with CountMismatch (number: the color,
/// line: where the point pass ended) or, once a color is written, with WriteFailed when the
/// sink has refused text. `progress`, when given, hears of each color before its group.
///
/// The points are written as formatPoint writes them, or, with `drawn`, as formatDrawnPoint.
/// With `measured`, the box is widened to every corner of a group written.
ColorGroupsResult writeColorGroups(FaceSource& faces, const ColorTable& colors,
                                   std::string_view dxfPath, OutputBuffer& out,
                                   const DrawnPoints* drawn = nullptr,
                                   const std::function<void(const Progress&)>& progress = {},
                                   CornerBox* measured = nullptr);

}  // namespace facetor
