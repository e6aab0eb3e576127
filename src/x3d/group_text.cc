#include "x3d/group_text.h"

#include <charconv>
#include <cstring>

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

IndexLineCounter::IndexLineCounter(std::int64_t first) {
  char number[kDigits];
  const char* end = std::to_chars(number, number + kDigits, 3 * first).ptr;
  length_ = static_cast<std::size_t>(end - number);
  std::memcpy(digits_ + kDigits - length_, number, length_);
}

char* IndexLineCounter::writeNumber(char* out) {
  if (digits_[kDigits - 1] == '\0') digits_[kDigits - 1] = '0';
  std::memcpy(out, digits_ + kDigits - length_, length_);
  out += length_;
  // Counts one up: nines become zeros until a digit takes the carry.
  std::size_t i = kDigits - 1;
  while (digits_[i] == '9') digits_[i--] = '0';
  if (i < kDigits - length_) {
    digits_[i] = '1';
    ++length_;
  } else {
    ++digits_[i];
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

// Each corner is formatted once and copied where it repeats.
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

void writeIndexLines(OutputBuffer& out, std::int64_t triangles) {
  IndexLineCounter lines;
  for (std::int64_t k = 0; k < triangles; k += 2) {
    char* text = out.reserve(kFaceChars);
    text = lines.next(text);
    if (k + 1 < triangles) text = lines.next(text);
    out.commit(text);
  }
}

}  // namespace facetor
