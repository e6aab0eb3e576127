#include "x3d/color_groups.h"

#include <limits>

#include "x3d/group_text.h"

namespace facetor {
namespace {

void updateHeights(std::int32_t& halfSize, const FaceRecord& face) {
  for (float z : face.z) updateHeight(halfSize, z);
}

ColorGroupsResult cornerMismatch(const DxfScanner& dxf, std::string_view dxfPath,
                                 OutputBuffer& out) {
  out.write("</Transform><!-- wholeObject End -->\r\n\r\n<!-- Wrong COORDS|VERTICES code ");
  out.writeInt(dxf.groupCode());
  out.write(" -->\r\n<!-- ");
  out.write(dxfPath);
  out.write(", line ");
  out.writeInt(dxf.lineNo());
  out.write(" -->\r\n");
  ColorGroupsResult result;
  result.failure = Failure::CornerMismatch;
  result.number = dxf.groupCode();
  result.line = dxf.lineNo();
  return result;
}

}  // namespace

void updateHeight(std::int32_t& halfSize, float z) {
  if (static_cast<double>(halfSize) < z) {
    constexpr double kBeyondInt32 = 2147483648.0;
    halfSize = z >= kBeyondInt32 ? std::numeric_limits<std::int32_t>::max()
                                 : static_cast<std::int32_t>(z);
  }
}

ColorGroupsResult writeColorGroups(DxfScanner& dxf, const ColorTable& colors,
                                   std::string_view dxfPath, OutputBuffer& out) {
  ColorGroupsResult groups;
  for (const ColorRecord& record : colors) {
    const std::int32_t color = record.color;

    // Index pass. The group opens at its first face, so a color that no pass finds (only a
    // drawing changed behind the run's back can do that) writes no group at all.
    dxf.restart();
    std::int64_t indexPassTriangles = 0;
    bool opened = false;
    ScanResult scan = dxf.scanColor(color, [&](const FaceRecord& face) {
      updateHeights(groups.halfSize, face);
      if (!opened) {
        opened = true;
        writeGroupHead(out, color);
      }
      char* text = out.reserve(kFaceChars);
      text = indexLine(text, indexPassTriangles);
      if (trianglesOf(face) == 2) text = indexLine(text, indexPassTriangles);
      out.commit(text);
    });
    if (scan == ScanResult::CornerMismatch) return cornerMismatch(dxf, dxfPath, out);
    if (opened) writeGroupPointsStart(out);

    // Point pass: the same faces again, now for their corners.
    dxf.restart();
    std::int64_t pointPassTriangles = 0;
    scan = dxf.scanColor(color, [&](const FaceRecord& face) {
      updateHeights(groups.halfSize, face);
      int triangles = trianglesOf(face);
      pointPassTriangles += triangles;
      if (opened) out.commit(pointLines(out.reserve(kFaceChars), face, triangles));
    });
    if (scan == ScanResult::CornerMismatch) return cornerMismatch(dxf, dxfPath, out);
    if (opened) writeGroupTail(out, color);

    if (pointPassTriangles != indexPassTriangles) {
      groups.failure = Failure::CountMismatch;
      groups.number = color;
      groups.line = dxf.lineNo();
      return groups;
    }
    groups.triangles += pointPassTriangles;
    // A full disk shows at the first block that does not fit: no use reading on.
    if (out.failed()) {
      groups.failure = Failure::WriteFailed;
      return groups;
    }
  }
  return groups;
}

}  // namespace facetor
