#include "x3d/kept_face_groups.h"

#include "x3d/group_text.h"

namespace facetor {

std::vector<std::int32_t> keptColors(const KeptFaces& faces) {
  std::vector<std::int32_t> colors;
  for (std::size_t color = 0; color < faces.byColor.size(); ++color) {
    if (faces.byColor[color].size() != 0) colors.push_back(static_cast<std::int32_t>(color));
  }
  return colors;
}

ColorGroupsResult writeKeptFaceGroups(const KeptFaces& faces, const ColorTable& colors,
                                      OutputBuffer& out) {
  ColorGroupsResult groups;
  for (const ColorRecord& record : colors) {
    if (record.color < 0 || record.color > 255) continue;
    const TriangleList& triangles = faces.byColor[static_cast<std::size_t>(record.color)];
    if (triangles.size() == 0) continue;
    writeGroupHead(out, record.color);
    std::int64_t written = 0;
    for (std::int64_t i = 0; i < triangles.size(); ++i) {
      out.commit(indexLine(out.reserve(kFaceChars), written));
    }
    writeGroupPointsStart(out);
    triangles.forEach([&](const float* t) {
      char* text = out.reserve(kFaceChars);
      for (int c = 0; c < 3; ++c) {
        text = formatPoint(text, t[3 * c], t[3 * c + 1], t[3 * c + 2]);
        updateHeight(groups.halfSize, t[3 * c + 2]);
      }
      out.commit(text);
    });
    writeGroupTail(out, record.color);
    groups.triangles += written;
    if (out.failed()) {
      groups.failure = Failure::WriteFailed;
      return groups;
    }
  }
  return groups;
}

}  // namespace facetor
