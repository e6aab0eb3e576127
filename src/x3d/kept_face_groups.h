#pragma once

#include "dxf/any_layout_reader.h"
#include "materials/color_table.h"
#include "x3d/color_groups.h"
#include "x3d/output_buffer.h"

namespace facetor {

/// Writes one group per color of `colors`, in order, from the triangles kept for it: the same
/// text as writeColorGroups writes for the same triangles. Fails with WriteFailed when the sink
/// has refused text.
ColorGroupsResult writeKeptFaceGroups(const TrianglesByColor& faces, const ColorTable& colors,
                                      OutputBuffer& out);

/// The colors that kept triangles, ascending.
std::vector<std::int32_t> keptColors(const TrianglesByColor& faces);

}  // namespace facetor
