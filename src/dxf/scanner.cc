/*
 * Steps through a drawing as pairs of lines and reads the faces found on the way. A scan step
 * leaves its code in groupCode_ and, for code 0, the entity name; after FaceStart the caller runs
 * readFaceHeader and then one of the corner readers, in that order, since each continues at the
 * reader's current line. Corners are tried first as one block of buffered text, then pair by pair,
 * and both ways leave the same state behind.
 */
#include "dxf/scanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "dxf/corner_run.h"
#include "dxf/numbers.h"
#include "platform/native_path.h"

namespace facetor {
namespace {

constexpr std::string_view kFaceName = "3DFACE";
constexpr std::string_view kEndName = "EOF";

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

DxfScanner::DxfScanner() : reader_(kLineChars) {}

bool DxfScanner::open(const std::string& path) {
  std::error_code error;
  // The overload with an error code makes a missing path return false instead of throwing.
  if (!std::filesystem::is_regular_file(nativePath(path), error)) return false;
  if (!reader_.open(path)) return false;
  restart();
  return true;
}

void DxfScanner::open(std::unique_ptr<ByteSource> source) {
  reader_.attach(std::move(source));
  restart();
}

void DxfScanner::close() { reader_.close(); }

void DxfScanner::restart() {
  reader_.restart();
  groupCode_ = 0;
  nameHoldsEof_ = false;
}

EntityScan DxfScanner::nextCornerPair(std::int32_t code, float& value, bool& corner) {
  reader_.readLine();
  const std::string_view line = reader_.line();
  // Code 31 needs exactly the characters "31" and gives axis index 2, the z axis. Any other
  // spelling, such as " 31", goes on as an ordinary scan step from the line already read, so no
  // line is lost.
  corner = line.size() == 2 && line[0] == '0' + code / 10 && line[1] == '0' + code % 10;
  if (!corner) return afterCodeLine();
  groupCode_ = code;
  nameHoldsEof_ = false;
  reader_.readLine();
  corner = readCoordinate(static_cast<std::size_t>(code / 10 - 1), value);
  return EntityScan::NotEntityStart;
}

bool DxfScanner::readRelative(std::string_view line, std::size_t axis, float& value) const {
  // Read as a double so that the origin is subtracted before rounding to float; far from zero, a
  // float would already have lost the small digits.
  double read = 0;
  if (!readDouble(line, read)) return false;
  value = origin_.keep(read, static_cast<int>(axis));
  return true;
}

bool DxfScanner::readPlainCornerValues(float (&values)[3][4]) {
  const CornerRun run = readCornerRun(
      reader_.ahead(), 0, [&](std::string_view line, std::size_t corner, std::size_t axis) {
        return readPlainCoordinate(line, axis, values[axis][corner]);
      });
  // A failed run may have filled part of `values`, but that is the caller's local array, so the
  // face record stays as it was.
  if (run.bytes == 0) return false;
  // Leaves the state that reading pair by pair would: the last code is 33, and twelve pairs are 24
  // lines.
  groupCode_ = 33;
  reader_.skipAhead(run.bytes, 24, run.last);
  return true;
}

EntityScan DxfScanner::afterCodeLine() {
  // A code line without a number keeps the previous pair's code.
  readGroupCode(reader_.line(), groupCode_);
  nameHoldsEof_ = false;
  reader_.readLine();  // the value line; the entity name when the code is 0
  if (groupCode_ != 0) return EntityScan::NotEntityStart;
  std::string_view name = reader_.line();
  entityNameLength_ = std::min(name.size(), kEntityNameChars);
  std::memcpy(entityName_, name.data(), entityNameLength_);
  entityName_[entityNameLength_] = '\0';
  // The whole name line is tested, not only the part kept in entityName.
  nameHoldsEof_ = contains(name, kEndName);
  // A substring is enough, so blanks around the name do no harm.
  return contains(name, kFaceName) ? EntityScan::FaceStart : EntityScan::OtherEntity;
}

bool DxfScanner::readFaceHeader(FaceRecord& face) {
  reader_.readLine();  // group code 8
  reader_.readLine();  // the layer name
  reader_.readLine();
  // readInt takes the leading integer, so " 62" and "62.5" both pass. A line without a number
  // leaves the 0 of the face's start, which fails the test.
  readInt(reader_.line(), groupCode_);
  if (groupCode_ != 62) return false;
  reader_.readLine();
  std::int32_t color = -1;  // a color line without a number is color -1 in every scan
  readInt(reader_.line(), color);
  face.color = color;
  return true;
}

template <class ReadValue>
bool DxfScanner::readCornerPairs(FaceRecord& face, ReadValue&& readValue) {
  bool complete = true;
  for (std::int32_t corner = 0; corner < 4; ++corner) {
    for (std::int32_t axis = 10; axis <= 30; axis += 10) {
      reader_.readLine();
      // A line without a number keeps the previous code, which differs from the one due and so
      // ends the reading. Corner 2 on axis 20 expects 22.
      readInt(reader_.line(), groupCode_);
      if (groupCode_ != axis + corner) return false;
      reader_.readLine();
      const auto axisIndex = static_cast<std::size_t>(axis / 10 - 1);
      std::array<float, 4>& values = axis == 10 ? face.x : axis == 20 ? face.y : face.z;
      // The call is made even after an earlier value failed, so that the remaining values are
      // still read.
      complete &= readValue(static_cast<std::size_t>(corner), axisIndex, values);
    }
  }
  // Reached only after all twelve pairs; a code mismatch leaves the flag of an earlier face.
  cornersComplete_ = complete;
  return true;
}

bool DxfScanner::readCorners(FaceRecord& face) {
  if (readPlainCorners(face)) {
    cornersComplete_ = true;
    return true;
  }
  return readCornerPairs(
      face, [this](std::size_t corner, std::size_t axis, std::array<float, 4>& values) {
        return readCoordinate(axis, values[corner]);
      });
}

bool DxfScanner::readCornersForCount(FaceRecord& face, int& triangles) {
  bool differs = false;  // the fourth corner differs from the third in an axis read so far
  const bool read = readCornerPairs(
      face, [&](std::size_t corner, std::size_t axis, std::array<float, 4>& values) {
        // The first two corners never count; the fourth needs no more reading once it differs.
        if (corner < 2 || (corner == 3 && differs)) return holdsNumber(reader_.line());
        const bool number = readCoordinate(axis, values[corner]);
        // Compares the values as kept, after rounding to float. With third corner (1, 1, 0) and
        // fourth (1, 2, 0), x is equal, y sets `differs`, and z is only checked for a number. A
        // line without a number compares the value already in the record.
        if (corner == 3) differs = values[3] != values[2];
        return number;
      });
  // Set even when a code mismatch ended the reading, so the count means something only when the
  // result is true.
  triangles = differs ? 2 : 1;
  return read;
}

}  // namespace facetor
