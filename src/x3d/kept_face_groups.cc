#include "x3d/kept_face_groups.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "dxf/two_threads.h"
#include "x3d/group_text.h"

namespace facetor {
namespace {

// Room for the point lines of one triangle.
constexpr std::size_t kTriangleChars = 3 * kPointLineChars;
// Triangles a thread formats at a time.
constexpr std::int64_t kStretch = 4096;
// Below this many triangles a second thread costs more than it saves.
constexpr std::int64_t kLeastShared = 512;

// Writes the point lines of triangles `from` to `to` of `triangles` into `text`, raising
// `halfSize` to their heights. Returns the end. A corner equal to one of the triangle before
// (two are, in the second triangle of a four-cornered face) is copied from its line.
char* formatTriangles(const TriangleList& triangles, std::int64_t from, std::int64_t to, char* text,
                      std::int32_t& halfSize) {
  const float* before = nullptr;
  const char* beforeLine[3] = {};
  std::size_t beforeLength[3] = {};
  for (std::int64_t i = from; i < to; ++i) {
    const float* t = triangles.at(i);
    const char* line[3];
    std::size_t length[3];
    for (int c = 0; c < 3; ++c) {
      const float* corner = t + 3 * c;
      updateHeight(halfSize, corner[2]);
      int same = -1;
      for (int b = 0; before != nullptr && b < 3 && same < 0; ++b) {
        if (std::memcmp(before + 3 * b, corner, 3 * sizeof(float)) == 0) same = b;
      }
      line[c] = text;
      if (same >= 0) {
        std::memcpy(text, beforeLine[same], beforeLength[same]);
        text += beforeLength[same];
      } else {
        text = formatPoint(text, corner[0], corner[1], corner[2]);
      }
      length[c] = static_cast<std::size_t>(text - line[c]);
    }
    before = t;
    std::copy(line, line + 3, beforeLine);
    std::copy(length, length + 3, beforeLength);
  }
  return text;
}

// Triangles whose lines are formatted into one reservation of the output buffer.
constexpr std::int64_t kReserved = 1024;

// Writes the point lines of triangles `from` to `to` into `out`.
void writeTriangles(const TriangleList& triangles, std::int64_t from, std::int64_t to,
                    OutputBuffer& out, std::int32_t& halfSize) {
  while (from < to) {
    const std::int64_t part = std::min(kReserved, to - from);
    const std::size_t room = static_cast<std::size_t>(part) * kTriangleChars;
    out.commit(formatTriangles(triangles, from, from + part, out.reserve(room), halfSize));
    from += part;
  }
}

// Writes the point lines of all `triangles` in order; the later part of every stretch is
// formatted on a second thread while this one formats and writes the earlier part. The height
// only ever rises to a larger whole part, whatever the order of the corners, so each thread
// keeps its own and the larger counts.
void writePoints(const TriangleList& triangles, OutputBuffer& out, Worker& worker,
                 std::int32_t& halfSize, std::unique_ptr<char[]>& helperText) {
  std::int32_t helperHalfSize = halfSize;
  const std::int64_t count = triangles.size();
  for (std::int64_t from = 0; from < count;) {
    const std::int64_t left = count - from;
    if (left < 2 * kLeastShared) {
      writeTriangles(triangles, from, count, out, halfSize);
      break;
    }
    if (helperText == nullptr) {
      helperText.reset(new char[static_cast<std::size_t>(kStretch) * kTriangleChars]);
    }
    const std::int64_t mine = std::min(kStretch, left / 2);
    const std::int64_t theirs = std::min(kStretch, left - mine);
    const std::int64_t split = from + mine;
    std::size_t helperLength = 0;
    worker.inParallel(
        [&] {
          char* end =
              formatTriangles(triangles, split, split + theirs, helperText.get(), helperHalfSize);
          helperLength = static_cast<std::size_t>(end - helperText.get());
        },
        [&] { writeTriangles(triangles, from, split, out, halfSize); });
    out.write(std::string_view(helperText.get(), helperLength));
    from = split + theirs;
  }
  halfSize = std::max(halfSize, helperHalfSize);
}

}  // namespace

std::vector<std::int32_t> keptColors(const TrianglesByColor& faces) {
  std::vector<std::int32_t> colors;
  for (std::size_t color = 0; color < faces.byColor.size(); ++color) {
    if (faces.byColor[color].size() != 0) colors.push_back(static_cast<std::int32_t>(color));
  }
  return colors;
}

ColorGroupsResult writeKeptFaceGroups(const TrianglesByColor& faces, const ColorTable& colors,
                                      OutputBuffer& out) {
  ColorGroupsResult groups;
  std::unique_ptr<char[]> helperText;
  Worker worker;
  for (const ColorRecord& record : colors) {
    if (record.color < 0 || record.color > 255) continue;
    const TriangleList& triangles = faces.byColor[static_cast<std::size_t>(record.color)];
    if (triangles.size() == 0) continue;
    writeGroupHead(out, record.color);
    writeIndexLines(out, triangles.size());
    writeGroupPointsStart(out);
    writePoints(triangles, out, worker, groups.halfSize, helperText);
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
