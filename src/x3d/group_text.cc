#include "x3d/group_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "dxf/face_source.h"

namespace facetor {

void writeGroupHead(OutputBuffer& out, std::int32_t color) {
  out.write("<Transform DEF='Color");
  out.writeInt(color);
  out.write("Group'><Shape>\r\n<IndexedFaceSet solid='false' coordIndex='\r\n");
}

void writeGroupPointsStart(OutputBuffer& out) { out.write("'>\r\n<Coordinate point='\r\n"); }

void writeGroupTail(OutputBuffer& out, std::int32_t color) {
  out.write("'/>\r\n</IndexedFaceSet>\r\n<Appearance><ProtoInstance name='dxfColor");
  out.writeInt(color);
  out.write("' containerField='material'/>\r\n</Appearance>\r\n</Shape>\r\n</Transform>\r\n");
}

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

std::int64_t indexTextOffset(std::int64_t triangle) {
  // Each line holds three numbers, two blanks and " -1\r\n"; every number below 3 triangle
  // has one digit, those from 10 on one more, those from 100 on one more again, and so on.
  const std::int64_t numbers = 3 * triangle;
  std::int64_t digits = numbers;
  for (std::int64_t power = 10; power < numbers; power *= 10) digits += numbers - power;
  return digits + 7 * triangle;
}

IndexLineCounter::IndexLineCounter(std::int64_t first) {
  length_ =
      static_cast<std::size_t>(std::to_chars(digits_, digits_ + kDigits, 3 * first).ptr - digits_);
}

char* IndexLineCounter::writeNumber(char* out) {
  // The whole room at once, a copy of fixed size; only the digits count.
  std::memcpy(out, digits_, kDigits);
  out += length_;
  // Counts one up: nines become zeros until a digit takes the carry, or all were nines.
  std::size_t i = length_;
  while (i != 0 && digits_[i - 1] == '9') digits_[--i] = '0';
  if (i == 0) {
    digits_[0] = '1';
    digits_[length_++] = '0';
  } else {
    ++digits_[i - 1];
  }
  return out;
}

char* IndexLineCounter::next(char* out) {
  out = writeNumber(out);
  *out++ = ' ';
  out = writeNumber(out);
  *out++ = ' ';
  out = writeNumber(out);
  std::memcpy(out, " -1\r\n", 5);
  return out + 5;
}

namespace {

// True when two corners hold the same bits.
bool sameCorner(const float* a, const float* b) {
  std::uint64_t aXy;
  std::uint64_t bXy;
  std::uint32_t aZ;
  std::uint32_t bZ;
  std::memcpy(&aXy, a, sizeof aXy);
  std::memcpy(&bXy, b, sizeof bXy);
  std::memcpy(&aZ, a + 2, sizeof aZ);
  std::memcpy(&bZ, b + 2, sizeof bZ);
  return ((aXy ^ bXy) | (aZ ^ bZ)) == 0;
}

// Copies a point line of `length` bytes, at least the 16 of the shortest, in pieces of 16, the
// last one overlapping the one before: copies too short to be worth a call into the library.
char* copyLine(char* out, const char* line, std::size_t length) {
  constexpr std::size_t kPiece = 16;
  for (std::size_t done = 0; done + kPiece < length; done += kPiece) {
    std::memcpy(out + done, line + done, kPiece);
  }
  std::memcpy(out + length - kPiece, line + length - kPiece, kPiece);
  return out + length;
}

// The point lines of `count` triangles, each corner written by format(out, corner). The second
// triangle of a four-cornered face repeats corners 2 and 0 of the first as its corners 0 and 2,
// and a fan of triangles repeats corner 0 and the last corner as its corners 0 and 1: a corner
// with the bits of one of those in the triangle before is copied from its line. Written out
// corner by corner, as the comparisons differ for each.
template <class Format>
char* pointLinesWith(char* out, const float* triangles, std::size_t count, std::int32_t& halfSize,
                     Format&& format) {
  // The lines of the triangle before: where each starts, and the end of the last.
  const char* line[4] = {};
  for (std::size_t i = 0; i < count; ++i) {
    const float* corner = triangles + TriangleChunk::kFloats * i;
    const bool follows = i != 0;
    const float* before = follows ? corner - TriangleChunk::kFloats : corner;
    for (int c = 0; c < 3; ++c) raiseHeight(halfSize, corner[3 * c + 2]);
    auto copy = [&out, &line](int c) { return copyLine(out, line[c], line[c + 1] - line[c]); };
    char* const start = out;
    // The line written last is copied only once the other two are written: read back at once,
    // its bytes would still be on their way to memory, and the copy would wait for them.
    const bool repeatsLast = follows && sameCorner(corner, before + 6);
    if (repeatsLast) {
      out += line[3] - line[2];
    } else if (follows && sameCorner(corner, before)) {
      out = copy(0);
    } else {
      out = format(out, corner);
    }
    char* const second = out;
    out = follows && sameCorner(corner + 3, before + 6) ? copy(2) : format(out, corner + 3);
    char* const third = out;
    out = follows && sameCorner(corner + 6, before) ? copy(0) : format(out, corner + 6);
    if (repeatsLast) copyLine(start, line[2], line[3] - line[2]);
    line[0] = start;
    line[1] = second;
    line[2] = third;
    line[3] = out;
  }
  return out;
}

}  // namespace

char* pointLines(char* out, const float* triangles, std::size_t count, std::int32_t& halfSize,
                 const DrawnPoints* drawn) {
  if (drawn != nullptr) {
    return pointLinesWith(out, triangles, count, halfSize,
                          [drawn](char* text, const float* corner) {
                            return formatDrawnPoint(text, corner, *drawn);
                          });
  }
  return pointLinesWith(out, triangles, count, halfSize, [](char* text, const float* corner) {
    return formatPoint(text, corner[0], corner[1], corner[2]);
  });
}

void raiseHeight(std::int32_t& halfSize, float z) {
  if (static_cast<double>(halfSize) < z) {
    constexpr double kBeyondInt32 = 2147483648.0;
    halfSize =
        z >= kBeyondInt32 ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(z);
  }
}

}  // namespace facetor
