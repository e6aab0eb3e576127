#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dxf/corner_frame.h"
#include "dxf/face_record.h"
#include "dxf/line_reader.h"
#include "dxf/numbers.h"

namespace facetor {

enum class EntityScan { NotEntityStart, OtherEntity, FaceStart };
enum class ScanResult { Ended, CornerMismatch };

/// The reader shared by every scan of a DXF file. It reads the file as code/value pairs: a
/// group-code line and then its value line, which is the entity name when the code reads as
/// +0.0. A value line is never taken for a group code. Every scan starts at the first line; the
/// face record that faces are read into is the caller's, so that what one scan leaves in it
/// (the values a corner without a number keeps) goes on to the next as the caller decides.
///
/// The accepted 3DFACE layout, from its group-code-0 line: the "3DFACE" name line, a layer
/// pair (not examined), group code 62 and the color index, then the twelve pairs 10, 20, 30,
/// 11, 21, 31, 12, 22, 32, 13, 23, 33 with the corner coordinates.
class DxfScanner {
 public:
  /// The characters of a line that are kept; the rest of a longer line is dropped.
  static constexpr std::size_t kLineChars = 255;
  /// The characters of an entity name line that are kept in entityName().
  static constexpr std::size_t kEntityNameChars = 15;

  DxfScanner();

  /// Opens a regular file for reading; false when it cannot be opened or is no regular file
  /// (a directory or a pipe could not be read again for every pass).
  bool open(const std::string& path);
  /// Reads the drawing from `source` (a test's drawing that changes between scans, say).
  void open(std::unique_ptr<ByteSource> source);
  void close();
  bool isOpen() const { return reader_.isOpen(); }
  /// Back to the first line: lineNo and groupCode 0, end-of-file indicator and end test clear.
  void restart();

  /// Where corner coordinates are measured from. By default every value is read as the nearest
  /// float; with a relative origin it is read as a double and kept as its difference from it.
  void measureFrom(const CornerOrigin& origin) { origin_ = origin; }
  const CornerOrigin& origin() const { return origin_; }

  /// One scan step: reads a group-code line and its value line.
  EntityScan nextEntity() {
    reader_.readLine();
    return afterCodeLine();
  }
  /// One scan step as nextEntity() takes it, where a face's corner pair of code `code` (10 to
  /// 33) is due: `corner` tells whether the code line holds exactly the code's two digits,
  /// which every reading takes for that code, and the value line a number, read into `value`.
  EntityScan nextCornerPair(std::int32_t code, float& value, bool& corner);
  /// The end test: the end of the file was reached, or the last entity name contains "EOF".
  bool endReached() const { return reader_.atFileEnd() || nameHoldsEof_; }

  /// After FaceStart: reads the layer pair and the 62 code line; false when that line is not
  /// 62, and then the color line is not read. Otherwise reads the color line into `face`'s
  /// color (-1 when it holds no number) and returns true.
  bool readFaceHeader(FaceRecord& face);
  /// After a true readFaceHeader: reads the twelve corner pairs into `face`; false at the first
  /// code line that differs from the expected code, which groupCode and lineNo then identify.
  /// A value line without a number leaves its value in `face` as it was.
  bool readCorners(FaceRecord& face);
  /// Reads the twelve corner pairs of the usual face at once: each a code line of exactly the
  /// two digits of the code due there and a value line holding a number, all in the part of
  /// the drawing read so far. Reads nothing and returns false for any other face, which
  /// readCorners() then reads pair by pair to the same outcome.
  template <class Face>
  bool readPlainCorners(Face& face) {
    float values[3][4];
    if (!readPlainCornerValues(values)) return false;
    std::copy(values[0], values[0] + 4, face.x.begin());
    std::copy(values[1], values[1] + 4, face.y.begin());
    std::copy(values[2], values[2] + 4, face.z.begin());
    return true;
  }
  /// Reads the twelve corner pairs as readCorners() does, with the same outcome and
  /// cornersComplete(), but into `face` only the values that tell the face's triangles: 2 when
  /// its fourth corner differs from its third, else 1, in `triangles`.
  bool readCornersForCount(FaceRecord& face, int& triangles);
  /// True when every value line of the last corners read held a number.
  bool cornersComplete() const { return cornersComplete_; }

  /// The scan loop of one pass over the whole drawing: calls onFace(const FaceRecord&) for
  /// every complete face of `color`, read into `face`. Faces of other colors, and faces whose
  /// fifth line is not 62, are passed over.
  template <class OnFace>
  ScanResult scanColor(std::int32_t color, FaceRecord& face, OnFace&& onFace);

  /// Where the next line starts in the drawing, for reading it again out of order.
  std::int64_t position() const { return reader_.position(); }
  /// Continues at byte `position`, the start of a line, counting lines from there as if the
  /// drawing began there; false when the drawing cannot be read out of order.
  bool startAt(std::int64_t position) { return reader_.seek(position, 0); }
  /// Continues at `position`, from position() right after a face header of 62, as line
  /// `lineNo` + 1, ready for readCorners; false when the drawing cannot be read out of order.
  bool seekCorners(std::int64_t position, std::int32_t lineNo) {
    groupCode_ = 62;
    return reader_.seek(position, lineNo);
  }
  /// What tells whether the drawing changed since an earlier scan; none when it cannot tell.
  std::optional<SourceStamp> stamp() { return reader_.stamp(); }
  /// A second reader of the drawing's bytes, for another scanner; null when there is none.
  std::unique_ptr<ByteSource> reopen() { return reader_.reopen(); }
  /// Tells how far this scanner and those of the readers reopened from it have got
  /// (ByteSource).
  void tellProgress() { reader_.tellProgress(); }

  std::int32_t lineNo() const { return reader_.lineNo(); }
  std::int32_t groupCode() const { return groupCode_; }
  std::string_view entityName() const { return {entityName_, entityNameLength_}; }

 private:
  // readPlainCorners() into values[axis][corner].
  bool readPlainCornerValues(float (&values)[3][4]);
  // The rest of a scan step, from its code line just read.
  EntityScan afterCodeLine();
  // Reads the twelve corner pairs up to the first code line that differs from the code
  // expected; readValue(corner, axis, values) reads each value line, the face record's values
  // of its axis at hand, and tells whether it held a number.
  template <class ReadValue>
  bool readCornerPairs(FaceRecord& face, ReadValue&& readValue);
  // Reads the coordinate of axis `axis` (0 to 2) on the value line just read, as the origin
  // keeps it; false, with `value` untouched, when the line holds no number.
  bool readCoordinate(std::size_t axis, float& value) const {
    return readCoordinate(reader_.line(), axis, value);
  }
  bool readCoordinate(std::string_view line, std::size_t axis, float& value) const {
    if (!origin_.relative) return readFloat(line, value);
    return readRelative(line, axis, value);
  }
  bool readRelative(std::string_view line, std::size_t axis, float& value) const;
  // readCoordinate for a value line with eight readable bytes after its sign: the usual
  // coordinate's text takes the short way.
  bool readPlainCoordinate(std::string_view line, std::size_t axis, float& value) const {
    if (!origin_.relative) {
      if (readShortFloat(line.data(), line.size(), value)) return true;
    } else {
      double read = 0;
      if (readShortDouble(line.data(), line.size(), read)) {
        value = origin_.keep(read, static_cast<int>(axis));
        return true;
      }
    }
    return readCoordinate(line, axis, value);
  }

  LineReader reader_;
  std::int32_t groupCode_ = 0;
  char entityName_[kEntityNameChars + 1] = {};
  std::size_t entityNameLength_ = 0;
  bool nameHoldsEof_ = false;
  bool cornersComplete_ = true;
  CornerOrigin origin_;
};

template <class OnFace>
ScanResult DxfScanner::scanColor(std::int32_t color, FaceRecord& face, OnFace&& onFace) {
  for (;;) {
    if (nextEntity() == EntityScan::FaceStart) {
      if (!readFaceHeader(face)) {
        reader_.readLine();  // the face's color line, so that the next read is a group code again
      } else if (face.color == color) {
        if (!readCorners(face)) return ScanResult::CornerMismatch;
        onFace(static_cast<const FaceRecord&>(face));
      }
    }
    if (endReached()) return ScanResult::Ended;
  }
}

}  // namespace facetor
