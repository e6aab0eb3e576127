#pragma once

#include <cstddef>
#include <cstdint>

#include "dxf/face_record.h"
#include "x3d/number_text.h"
#include "x3d/output_buffer.h"

namespace facetor {

/// Room for one face's lines: up to six point lines, or two index lines.
inline constexpr std::size_t kFaceChars = 6 * kPointLineChars;

/// The text of one color group, in the order it is written: the head opens the transform named
/// after the color and its index list, the index lines follow, then the point list opens, the
/// point lines follow, and the tail closes the list and instances the color's material.
void writeGroupHead(OutputBuffer& out, std::int32_t color);
void writeGroupPointsStart(OutputBuffer& out);
void writeGroupTail(OutputBuffer& out, std::int32_t color);

/// Writes "3k 3k+1 3k+2 -1" for triangle k = `triangles` and counts it. Returns the end.
char* indexLine(char* out, std::int64_t& triangles);

/// Writes the index lines of triangles 0, 1, 2 and so on, one per call, as indexLine does; the
/// point numbers are counted in decimal text rather than converted one by one.
class IndexLineCounter {
 public:
  IndexLineCounter() = default;
  /// Starts at the line of triangle `first`.
  explicit IndexLineCounter(std::int64_t first);

  /// Writes the line of the next triangle. Returns the end; at most kFaceChars / 2 are written.
  char* next(char* out);

 private:
  char* writeNumber(char* out);

  static constexpr std::size_t kDigits = 24;
  char digits_[kDigits] = {};  // the next point number, right-aligned
  std::size_t length_ = 1;
};

/// Writes the index lines of `triangles` triangles, the first numbered 0.
void writeIndexLines(OutputBuffer& out, std::int64_t triangles);

/// Writes the point lines of a face's `triangles` (1 or 2) triangles: corners 0, 1, 2, and
/// 2, 3, 0 for a second one. Returns the end; at most kFaceChars are written.
char* pointLines(char* out, const FaceRecord& face, int triangles);

}  // namespace facetor
