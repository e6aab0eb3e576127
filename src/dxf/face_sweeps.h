#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "dxf/face_index.h"
#include "dxf/face_record.h"
#include "dxf/scanner.h"
#include "parallel/worker.h"

namespace facetor {

/// The faces of one color held in memory, in drawing order: `count` faces at `faces`, or, with
/// an `order`, face i at order[i].
struct HeldFaces {
  const FaceCorners* faces = nullptr;
  const FaceCorners* const* order = nullptr;
  std::size_t count = 0;
  /// The triangles the faces make, where the holder counted them already; else -1.
  std::int64_t knownTriangles = -1;

  const FaceCorners& at(std::size_t i) const { return order == nullptr ? faces[i] : *order[i]; }
  /// The triangles that faces `from` to `to` make, all of them without arguments.
  std::int64_t triangles(std::size_t from, std::size_t to) const;
  std::int64_t triangles() const { return triangles(0, count); }
};

/// The corners that the survey kept in its index, as each color's faces.
class SurveyCorners {
 public:
  /// Sorts the faces of `index`, which keeps the corners of every face, by color.
  void sort(const FaceIndex& index);
  HeldFaces facesOf(std::size_t colorId) const;

 private:
  std::vector<std::size_t> start_;       // by colorId, where its faces start in order_
  std::vector<std::int64_t> triangles_;  // by colorId, the triangles its faces make
  // The faces of each color, the colors one after the other.
  std::vector<const FaceCorners*, LargePageAllocator<const FaceCorners*>> order_;
};

/// The faces of a batch of colors read into memory in one sweep through the drawing, each
/// face once. A face whose corner values all hold numbers reads the same whatever was read
/// before it, so both passes of each color would find exactly these faces.
class Batch {
 public:
  /// The colors of `colors` from slot `first` on whose faces fit the index's corner budget
  /// together; 0 when the first alone does not.
  static std::size_t colorsFitting(const FaceIndex& index, const std::vector<std::int32_t>& colors,
                                   std::size_t first);

  /// A batch of `count` colors from slot `first`.
  Batch(const FaceIndex& index, const std::vector<std::int32_t>& colors, std::size_t first,
        std::size_t count);

  /// Reads the faces, the later half with `helper` on the worker's thread when there is a
  /// helper. False when a face does not read whole: a corner code out of place, or a corner
  /// value without a number.
  bool read(DxfScanner& dxf, DxfScanner* helper, Worker& worker);

  bool holds(std::size_t colorId) const { return wanted_[colorId]; }
  HeldFaces facesOf(std::size_t colorId) const;

 private:
  bool readFaces(DxfScanner& dxf, std::size_t from, std::size_t to, std::vector<std::size_t>& next);

  const FaceIndex& index_;
  std::vector<std::size_t> start_;
  std::vector<bool> wanted_;
  std::size_t faces_ = 0;
  std::unique_ptr<FaceCorners[]> read_;  // each place is written before it is read
};

/// A color with more faces than fit the corner budget, whose corner values all hold numbers:
/// counted in one sweep that reads only what tells the triangles, then read a budget at a time.
class LargeColor {
 public:
  LargeColor(const FaceIndex& index, std::int32_t color);

  /// The counting sweep. False when a face does not read whole.
  bool count(DxfScanner& dxf, DxfScanner* helper, Worker& worker);
  std::int32_t color() const { return color_; }
  std::int64_t triangles() const { return triangles_; }

  /// Reads the faces a budget at a time, each half of a sweep on a thread of its own where
  /// there is a helper: onFaces(HeldFaces) for each part. Null when every face read whole;
  /// otherwise the reader that stopped, where it stopped (the drawing changed in between).
  template <class OnFaces>
  DxfScanner* sweep(DxfScanner& dxf, DxfScanner* helper, Worker& worker, OnFaces&& onFaces);
  /// The last face of the last sweep.
  const FaceCorners& lastFace() const { return lastFace_; }

 private:
  // Reads faces `from` to `to` with `read(ordinal, reader)` for each, the later half on the
  // helper's thread; the reader that stopped, or null.
  template <class Read>
  DxfScanner* readShared(DxfScanner& dxf, DxfScanner* helper, Worker& worker, std::size_t from,
                         std::size_t to, Read&& read);

  const FaceIndex& index_;
  std::int32_t color_;
  std::size_t colorId_;
  std::size_t faces_;
  std::int64_t triangles_ = 0;
  std::vector<FaceCorners> part_;
  FaceCorners lastFace_{};
};

/// Below this many faces a second thread costs more than it saves.
inline constexpr std::size_t kLeastSharedFaces = 256;

/// Calls read(ordinal, dxf) for the faces of the color with color id `colorId`
/// whose ordinals among that color's faces run from `from` to `to`, with `dxf` at their corners;
/// read tells whether the face read whole. False at the first that did not.
template <class Read>
bool readColorFaces(DxfScanner& dxf, const FaceIndex& index, std::size_t colorId, std::size_t from,
                    std::size_t to, Read&& read) {
  std::size_t ordinal = 0;
  bool whole = true;
  if (from == to) return true;
  index.forEach([&](std::size_t faceColorId, std::int64_t position, std::int32_t line) {
    if (faceColorId != colorId) return true;
    if (ordinal < from) {
      ++ordinal;
      return true;
    }
    dxf.seekCorners(position, line);
    whole = read(ordinal, dxf);
    return whole && ++ordinal < to;
  });
  return whole;
}

template <class Read>
DxfScanner* LargeColor::readShared(DxfScanner& dxf, DxfScanner* helper, Worker& worker,
                                   std::size_t from, std::size_t to, Read&& read) {
  if (helper == nullptr || to - from < 2 * kLeastSharedFaces) {
    return readColorFaces(dxf, index_, colorId_, from, to, read) ? nullptr : &dxf;
  }
  const std::size_t half = from + (to - from) / 2;
  bool first = false;
  bool second = false;
  worker.inParallel([&] { second = readColorFaces(*helper, index_, colorId_, half, to, read); },
                    [&] { first = readColorFaces(dxf, index_, colorId_, from, half, read); });
  if (!first) return &dxf;
  return second ? nullptr : helper;
}

template <class OnFaces>
DxfScanner* LargeColor::sweep(DxfScanner& dxf, DxfScanner* helper, Worker& worker,
                              OnFaces&& onFaces) {
  part_.resize(std::min(index_.cornerBudget() / sizeof(FaceCorners), faces_));
  for (std::size_t from = 0; from < faces_; from += part_.size()) {
    const std::size_t to = std::min(faces_, from + part_.size());
    DxfScanner* stopped =
        readShared(dxf, helper, worker, from, to, [&](std::size_t ordinal, DxfScanner& reader) {
          FaceRecord face;
          if (!reader.readCorners(face) || !reader.cornersComplete()) return false;
          part_[ordinal - from] = FaceCorners(face);
          return true;
        });
    if (stopped != nullptr) return stopped;
    onFaces(HeldFaces{part_.data(), nullptr, to - from});
    lastFace_ = part_[to - from - 1];
  }
  return nullptr;
}

}  // namespace facetor
