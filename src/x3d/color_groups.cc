#include "x3d/color_groups.h"

#include <limits>
#include <vector>

#include "x3d/group_text.h"

namespace facetor {
namespace {

// The corners kept in memory at once for the colors whose faces are gathered in one sweep.
constexpr std::size_t kGatherBytes = std::size_t{8} << 20;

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

// How the passes reach the faces: through the whole drawing, or through the survey's index
// while the drawing is the one surveyed.
class FaceReach {
 public:
  FaceReach(DxfScanner& dxf, const FaceIndex* index) : dxf_(dxf), index_(index) {}

  // True while the index may be used; a drawing changed since the survey loses it for good.
  bool indexed() {
    if (index_ != nullptr && (!index_->usable() || dxf_.stamp() != index_->stamp())) {
      index_ = nullptr;
    }
    return index_ != nullptr;
  }
  const FaceIndex& index() const { return *index_; }

  // One pass of `color`: onFace(face) for each of its faces, in file order.
  template <class OnFace>
  ScanResult pass(std::int32_t color, bool indexed, OnFace&& onFace) {
    if (!indexed) {
      dxf_.restart();
      return dxf_.scanColor(color, onFace);
    }
    const auto appearance = static_cast<std::size_t>(index_->appearanceOf(color));
    ScanResult result = ScanResult::Ended;
    index_->forEach([&](std::size_t faceAppearance, std::int64_t position, std::int32_t line) {
      if (faceAppearance != appearance) return true;
      dxf_.seek(position, line);
      if (!dxf_.readCorners()) {
        result = ScanResult::CornerMismatch;
        return false;
      }
      onFace(dxf_.face());
      return true;
    });
    if (result == ScanResult::Ended) dxf_.setLineNo(index_->endLine());
    return result;
  }

 private:
  DxfScanner& dxf_;
  const FaceIndex* index_;
};

// One color's group in two passes, each counting the triangles it finds.
ColorGroupsResult writeColor(FaceReach& reach, bool indexed, std::int32_t color,
                             std::string_view dxfPath, OutputBuffer& out, DxfScanner& dxf,
                             ColorGroupsResult& groups) {
  // Index pass. The group opens at its first face, so a color that no pass finds (only a
  // drawing changed behind the run's back can do that) writes no group at all.
  std::int64_t indexPassTriangles = 0;
  bool opened = false;
  ScanResult scan = reach.pass(color, indexed, [&](const FaceRecord& face) {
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
  std::int64_t pointPassTriangles = 0;
  scan = reach.pass(color, indexed, [&](const FaceRecord& face) {
    updateHeights(groups.halfSize, face);
    int triangles = trianglesOf(face);
    pointPassTriangles += triangles;
    if (opened) out.commit(pointLines(out.reserve(kFaceChars), face, triangles));
  });
  if (scan == ScanResult::CornerMismatch) return cornerMismatch(dxf, dxfPath, out);
  if (opened) writeGroupTail(out, color);

  ColorGroupsResult result;
  if (pointPassTriangles != indexPassTriangles) {
    result.failure = Failure::CountMismatch;
    result.number = color;
    result.line = dxf.lineNo();
    return result;
  }
  groups.triangles += pointPassTriangles;
  return result;
}

// The colors from `first` on whose faces fit the gathering memory together; none when the
// first alone does not.
std::size_t gatherableColors(const FaceIndex& index, const ColorTable& colors, std::size_t first) {
  std::size_t faces = 0;
  std::size_t end = first;
  for (; end < colors.size(); ++end) {
    auto appearance = static_cast<std::size_t>(index.appearanceOf(colors[end].color));
    auto count = static_cast<std::uint64_t>(index.faceCount(appearance));
    if (count > (kGatherBytes / sizeof(FaceRecord)) - faces) break;
    faces += static_cast<std::size_t>(count);
  }
  return end - first;
}

// Without number-less corner values every face reads the same whatever was read before it, so
// the faces of several colors are read in one sweep through the drawing, each once: both passes
// of a color would find exactly these faces, and the index list follows from their count.
// False, with nothing written, when a face no longer reads as the survey found it.
bool writeGathered(DxfScanner& dxf, const FaceIndex& index, const ColorTable& colors,
                   std::size_t first, std::size_t count, OutputBuffer& out,
                   ColorGroupsResult& groups) {
  std::vector<std::size_t> start(FaceIndex::kColors, 0);
  std::vector<std::size_t> next(FaceIndex::kColors, 0);
  std::vector<bool> wanted(FaceIndex::kColors, false);
  std::size_t faces = 0;
  for (std::size_t slot = first; slot < first + count; ++slot) {
    auto appearance = static_cast<std::size_t>(index.appearanceOf(colors[slot].color));
    wanted[appearance] = true;
    start[appearance] = next[appearance] = faces;
    faces += static_cast<std::size_t>(index.faceCount(appearance));
  }
  std::vector<FaceRecord> gathered(faces);
  bool read = true;
  index.forEach([&](std::size_t appearance, std::int64_t position, std::int32_t line) {
    if (!wanted[appearance]) return true;
    dxf.seek(position, line);
    read = dxf.readCorners();
    if (read) gathered[next[appearance]++] = dxf.face();
    return read;
  });
  if (!read) return false;

  for (std::size_t slot = first; slot < first + count; ++slot) {
    const std::int32_t color = colors[slot].color;
    auto appearance = static_cast<std::size_t>(index.appearanceOf(color));
    const FaceRecord* begin = gathered.data() + start[appearance];
    const FaceRecord* end = gathered.data() + next[appearance];
    if (begin == end) continue;
    std::int64_t triangles = 0;
    for (const FaceRecord* face = begin; face != end; ++face) triangles += trianglesOf(*face);

    writeGroupHead(out, color);
    for (std::int64_t k = 0; k < triangles;) {
      char* text = out.reserve(kFaceChars);
      text = indexLine(text, k);
      if (k < triangles) text = indexLine(text, k);
      out.commit(text);
    }
    writeGroupPointsStart(out);
    for (const FaceRecord* face = begin; face != end; ++face) {
      updateHeights(groups.halfSize, *face);
      out.commit(pointLines(out.reserve(kFaceChars), *face, trianglesOf(*face)));
    }
    writeGroupTail(out, color);
    groups.triangles += triangles;
  }
  dxf.setLineNo(index.endLine());
  return true;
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
                                   std::string_view dxfPath, OutputBuffer& out,
                                   const FaceIndex* index) {
  ColorGroupsResult groups;
  FaceReach reach(dxf, index);
  bool gather = true;
  for (std::size_t slot = 0; slot < colors.size();) {
    const bool indexed = reach.indexed();
    if (indexed && gather && !reach.index().numberlessValues()) {
      std::size_t count = gatherableColors(reach.index(), colors, slot);
      if (count != 0) {
        if (writeGathered(dxf, reach.index(), colors, slot, count, out, groups)) {
          slot += count;
          if (out.failed()) break;
          continue;
        }
        gather = false;  // the drawing changed: each color's passes tell how
      }
    }
    ColorGroupsResult color =
        writeColor(reach, indexed, colors[slot].color, dxfPath, out, dxf, groups);
    if (color.failure == Failure::CornerMismatch) return color;
    if (!color) {
      static_cast<Result&>(groups) = color;
      return groups;
    }
    ++slot;
    // A full disk shows at the first block that does not fit: no use reading on.
    if (out.failed()) break;
  }
  if (out.failed()) groups.failure = Failure::WriteFailed;
  return groups;
}

}  // namespace facetor
