#pragma once

#include <cstddef>
#include <cstdint>

#include "x3d/number_text.h"
#include "x3d/output_buffer.h"

namespace facetor {

/// Room for the point lines of one triangle.
inline constexpr std::size_t kTriangleChars = 3 * kPointLineChars;
/// Room for one index line: three numbers of up to kIndexDigits digits, the blanks and "-1".
inline constexpr std::size_t kIndexDigits = 24;
inline constexpr std::size_t kIndexLineChars = 3 * kIndexDigits + 7;

/// The text of one color group, in the order it is written: the head opens the transform named
/// after the color and its index list, the index lines follow, then the point list opens, the
/// point lines follow, and the tail closes the list and instances the color's material.
void writeGroupHead(OutputBuffer& out, std::int32_t color);
void writeGroupPointsStart(OutputBuffer& out);
void writeGroupTail(OutputBuffer& out, std::int32_t color);

/// Writes "3k 3k+1 3k+2 -1" for triangle k = `triangles` and counts it. Returns the end.
char* indexLine(char* out, std::int64_t& triangles);

/// The length of the index lines of triangles 0 to `triangle` - 1, as indexLine writes them:
/// where the line of `triangle` starts in the index text of a group.
std::int64_t indexTextOffset(std::int64_t triangle);

/// Writes the index lines of triangles 0, 1, 2 and so on, one per call, as indexLine does; the
/// point numbers are counted in decimal text rather than converted one by one.
class IndexLineCounter {
 public:
  IndexLineCounter() = default;
  /// Starts at the line of triangle `first`.
  explicit IndexLineCounter(std::int64_t first);

  /// Writes the line of the next triangle. Returns the end; at most kIndexLineChars are
  /// written.
  char* next(char* out);

 private:
  char* writeNumber(char* out);

  static constexpr std::size_t kDigits = kIndexDigits;
  char digits_[kDigits] = {'0'};  // the next point number's digits, then room
  std::size_t length_ = 1;
};

/// Writes the point lines of `count` triangles, TriangleChunk::kFloats floats each at
/// `triangles`, as formatPoint does, or as formatDrawnPoint does with `drawn`, and raises
/// `halfSize` to their heights as raiseHeight does. Returns the end; at most kTriangleChars a
/// triangle are written. A corner that repeats one of the triangle before it where faces and
/// fans repeat corners is copied from its line.
char* pointLines(char* out, const float* triangles, std::size_t count, std::int32_t& halfSize,
                 const DrawnPoints* drawn = nullptr);

/// Raises `halfSize` to the integer part of `z` when z is larger, saturating at the largest
/// 32-bit integer. The result does not depend on the order of the values.
void raiseHeight(std::int32_t& halfSize, float z);

}  // namespace facetor
