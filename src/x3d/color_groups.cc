#include "x3d/color_groups.h"

#include <cstring>
#include <limits>

#include "x3d/number_text.h"

namespace facetor {
namespace {

// Room for one face's lines: up to six point lines, or two index lines.
constexpr std::size_t kFaceChars = 6 * kPointLineChars;

void updateHeights(std::int32_t& halfSize, const FaceRecord& face) {
  for (float z : face.z) updateHeight(halfSize, z);
}

// Writes "3k 3k+1 3k+2 -1" for triangle k = triangles and counts it.
char* indexLine(char* out, std::int64_t& triangles) {
  std::int64_t first = 3 * triangles++;
  out = formatInt(out, first);
  *out++ = ' ';
  out = formatInt(out, first + 1);
  *out++ = ' ';
  out = formatInt(out, first + 2);
  std::memcpy(out, " -1\r\n", 5);
  return out + 5;
}

// Writes the point lines of a face: corners 0, 1, 2, and 2, 3, 0 for a second triangle. Each
// corner is formatted once and copied where it repeats.
char* pointLines(char* out, const FaceRecord& face, int triangles) {
  char corner[4][kPointLineChars];
  std::size_t length[4];
  int corners = triangles == 2 ? 4 : 3;
  for (int i = 0; i < corners; ++i) {
    auto c = static_cast<std::size_t>(i);
    length[c] = static_cast<std::size_t>(formatPoint(corner[c], face.x[c], face.y[c], face.z[c]) -
                                         corner[c]);
  }
  static constexpr std::size_t kOrder[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 3 * triangles; ++i) {
    std::size_t c = kOrder[i];
    std::memcpy(out, corner[c], length[c]);
    out += length[c];
  }
  return out;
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
        out.write("<Transform DEF='Color");
        out.writeInt(color);
        out.write("Group'><Shape>\r\n<IndexedFaceSet solid='false' coordIndex='\r\n");
      }
      char* text = out.reserve(kFaceChars);
      text = indexLine(text, indexPassTriangles);
      if (trianglesOf(face) == 2) text = indexLine(text, indexPassTriangles);
      out.commit(text);
    });
    if (scan == ScanResult::CornerMismatch) return cornerMismatch(dxf, dxfPath, out);
    if (opened) out.write("'>\r\n<Coordinate point='\r\n");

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
    if (opened) {
      out.write("'/>\r\n</IndexedFaceSet>\r\n<Appearance><ProtoInstance name='dxfColor");
      out.writeInt(color);
      out.write("' containerField='material'/>\r\n</Appearance>\r\n</Shape>\r\n</Transform>\r\n");
    }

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
