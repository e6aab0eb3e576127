#include "x3d/kept_face_groups.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "x3d/group_text.h"
#include "dxf/two_threads.h"

namespace facetor {
namespace {

// Room for the point lines of one triangle.
constexpr std::size_t kTriangleChars = 3 * kPointLineChars;
// Triangles a thread formats at a time.
constexpr std::int64_t kStretch = 4096;
// Below this many triangles a second thread costs more than it saves.
constexpr std::int64_t kLeastShared = 512;

// Writes the point lines of triangles `from` to `to` of `triangles` into `text`, raising
// `halfSize` to their heights. Returns the end.
char* formatTriangles(const TriangleList& triangles, std::int64_t from, std::int64_t to,
                      char* text, std::int32_t& halfSize) {
  for (std::int64_t i = from; i < to; ++i) {
    const float* t = triangles.at(i);
    for (int c = 0; c < 3; ++c) {
      text = formatPoint(text, t[3 * c], t[3 * c + 1], t[3 * c + 2]);
      updateHeight(halfSize, t[3 * c + 2]);
    }
  }
  return text;
}

// Writes the point lines of all `triangles` in order; the later part of every stretch is
// formatted on a second thread while this one formats and writes the earlier part. The height
// only ever rises to a larger whole part, whatever the order of the corners, so each thread
// keeps its own and the larger counts.
void writePoints(const TriangleList& triangles, OutputBuffer& out, std::int32_t& halfSize,
                 std::unique_ptr<char[]>& helperText) {
  std::int32_t helperHalfSize = halfSize;
  const std::int64_t count = triangles.size();
  for (std::int64_t from = 0; from < count;) {
    const std::int64_t left = count - from;
    if (left < 2 * kLeastShared) {
      for (std::int64_t i = from; i < count; ++i) {
        out.commit(formatTriangles(triangles, i, i + 1, out.reserve(kTriangleChars), halfSize));
      }
      break;
    }
    if (helperText == nullptr) {
      helperText.reset(new char[static_cast<std::size_t>(kStretch) * kTriangleChars]);
    }
    const std::int64_t mine = std::min(kStretch, left / 2);
    const std::int64_t theirs = std::min(kStretch, left - mine);
    const std::int64_t split = from + mine;
    std::size_t helperLength = 0;
    inParallel(
        [&] {
          char* end = formatTriangles(triangles, split, split + theirs, helperText.get(),
                                      helperHalfSize);
          helperLength = static_cast<std::size_t>(end - helperText.get());
        },
        [&] {
          for (std::int64_t i = from; i < split; ++i) {
            out.commit(
                formatTriangles(triangles, i, i + 1, out.reserve(kTriangleChars), halfSize));
          }
        });
    out.write(std::string_view(helperText.get(), helperLength));
    from = split + theirs;
  }
  halfSize = std::max(halfSize, helperHalfSize);
}

}  // namespace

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
  std::unique_ptr<char[]> helperText;
  for (const ColorRecord& record : colors) {
    if (record.color < 0 || record.color > 255) continue;
    const TriangleList& triangles = faces.byColor[static_cast<std::size_t>(record.color)];
    if (triangles.size() == 0) continue;
    writeGroupHead(out, record.color);
    writeIndexLines(out, triangles.size());
    writeGroupPointsStart(out);
    writePoints(triangles, out, groups.halfSize, helperText);
    writeGroupTail(out, record.color);
    groups.triangles += triangles.size();
    if (out.failed()) {
      groups.failure = Failure::WriteFailed;
      return groups;
    }
  }
  return groups;
}

}  // namespace facetor
