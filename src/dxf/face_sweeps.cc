/*
 * Groups a drawing's faces by color so that one color's faces can be walked together, though in
 * the drawing they lie mixed. The index drives all three ways: its walk in file order tells each
 * face's color id, and per-color start offsets turn that into a place. Corners already in memory
 * are only pointed at, a batch of colors is read into one array, and a color too large for that is
 * first just counted. The index is held by reference or pointed into, so it must outlive these
 * objects unchanged.
 */
#include "dxf/face_sweeps.h"

namespace facetor {

std::int64_t HeldFaces::triangles(std::size_t from, std::size_t to) const {
  std::int64_t triangles = 0;
  for (std::size_t i = from; i < to; ++i) triangles += trianglesOf(at(i));
  return triangles;
}

// A counting sort: with 2 faces of color id 0 and 3 of id 1, start_ begins 0, 2, 5. Walking in
// file order keeps each color's faces in drawing order.
void SurveyCorners::sort(const FaceIndex& index) {
  start_.assign(FaceIndex::kColors + 1, 0);
  triangles_.assign(FaceIndex::kColors, 0);
  for (std::size_t colorId = 0; colorId < FaceIndex::kColors; ++colorId) {
    start_[colorId + 1] = start_[colorId] + static_cast<std::size_t>(index.faceCount(colorId));
    triangles_[colorId] = index.cornerTriangles(colorId);
  }
  const FaceIndex::KeptCorners kept = index.corners();
  order_.resize(kept.size());
  std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
  // The faces of the index and their corners, both in file order.
  const FaceIndex::Corners* part = &kept.earlier;
  std::size_t later = 0;  // the part of kept.later after `part`
  std::size_t face = 0;   // in `part`
  index.forEach([&](std::size_t colorId, std::int64_t, std::int32_t) {
    // A loop rather than a single test, since a part may hold no faces.
    while (face == part->size()) {
      part = &kept.later[later++];
      face = 0;
    }
    order_[next[colorId]++] = &(*part)[face++];
    return true;
  });
}

HeldFaces SurveyCorners::facesOf(std::size_t colorId) const {
  return {nullptr, order_.data() + start_[colorId], start_[colorId + 1] - start_[colorId],
          triangles_[colorId]};
}

std::size_t Batch::colorsFitting(const FaceIndex& index, const std::vector<std::int32_t>& colors,
                                 std::size_t first) {
  const std::size_t room = index.cornerBudget() / sizeof(FaceCorners);
  std::size_t faces = 0;
  std::size_t end = first;
  for (; end < colors.size(); ++end) {
    const int found = index.colorIdOf(colors[end]);
    if (found < 0) break;
    const auto count = static_cast<std::uint64_t>(index.faceCount(static_cast<std::size_t>(found)));
    // Subtracting cannot wrap, as faces never exceeds room. With room for 10 faces and counts 4, 5
    // and 3, the third color finds 1 place left and the result is 2.
    if (count > room - faces) break;
    faces += static_cast<std::size_t>(count);
  }
  return end - first;
}

// Each color must be in the index, which colorsFitting() ensures: an id of -1 would become a huge
// subscript.
Batch::Batch(const FaceIndex& index, const std::vector<std::int32_t>& colors, std::size_t first,
             std::size_t count)
    : index_(index), start_(FaceIndex::kColors), wanted_(FaceIndex::kColors) {
  for (std::size_t slot = first; slot < first + count; ++slot) {
    const auto colorId = static_cast<std::size_t>(index.colorIdOf(colors[slot]));
    wanted_[colorId] = true;
    start_[colorId] = faces_;
    faces_ += static_cast<std::size_t>(index.faceCount(colorId));
  }
  // Plain new leaves the floats unset, sparing a pass of zeroing that make_unique would do.
  read_.reset(new FaceCorners[faces_]);
}

bool Batch::read(DxfScanner& dxf, DxfScanner* helper, Worker& worker) {
  std::vector<std::size_t> next = start_;
  if (helper == nullptr || faces_ < 2 * kLeastSharedFaces) return readFaces(dxf, 0, faces_, next);
  // Where the later half starts in each color's share.
  const std::size_t half = faces_ / 2;
  std::vector<std::size_t> nextAfterHalf = start_;
  std::size_t ordinal = 0;
  index_.forEach([&](std::size_t colorId, std::int64_t, std::int32_t) {
    if (!wanted_[colorId]) return true;
    ++nextAfterHalf[colorId];
    // Stops once the first half is counted: of 600 faces, the 300th ends the walk. Each color's
    // cursor then stands just past its earlier faces, so the two threads write to separate places.
    return ++ordinal < half;
  });
  bool first = false;
  bool second = false;
  worker.inParallel([&] { second = readFaces(*helper, half, faces_, nextAfterHalf); },
                    [&] { first = readFaces(dxf, 0, half, next); });
  return first && second;
}

// Reads the wanted faces with ordinals `from` to `to` (counted over the wanted faces in
// drawing order) into their places, `next` telling the next place of each color.
bool Batch::readFaces(DxfScanner& dxf, std::size_t from, std::size_t to,
                      std::vector<std::size_t>& next) {
  std::size_t ordinal = 0;
  bool whole = true;
  index_.forEach([&](std::size_t colorId, std::int64_t position, std::int32_t line) {
    if (!wanted_[colorId]) return true;
    if (ordinal++ < from) return true;
    dxf.seekCorners(position, line);
    FaceRecord face;
    whole = dxf.readCorners(face) && dxf.cornersComplete();
    if (whole) read_[next[colorId]++] = FaceCorners(face);
    // ordinal already counts the face just read, so the walk ends right after face to - 1.
    return whole && ordinal < to;
  });
  return whole;
}

HeldFaces Batch::facesOf(std::size_t colorId) const {
  return {read_.get() + start_[colorId], nullptr,
          static_cast<std::size_t>(index_.faceCount(colorId))};
}

LargeColor::LargeColor(const FaceIndex& index, std::int32_t color)
    : index_(index),
      color_(color),
      colorId_(static_cast<std::size_t>(index.colorIdOf(color))),
      faces_(static_cast<std::size_t>(index.faceCount(colorId_))) {}

bool LargeColor::count(DxfScanner& dxf, DxfScanner* helper, Worker& worker) {
  std::int64_t tallies[2] = {0, 0};
  auto tally = [&tallies, &dxf](std::size_t, DxfScanner& reader) {
    FaceRecord face;
    int triangles = 0;
    if (!reader.readCornersForCount(face, triangles) || !reader.cornersComplete()) return false;
    // Each thread adds to its own tally, told apart by which scanner it reads with, so no lock is
    // needed.
    tallies[&reader == &dxf ? 0 : 1] += triangles;
    return true;
  };
  if (readShared(dxf, helper, worker, 0, faces_, tally) != nullptr) return false;
  triangles_ = tallies[0] + tallies[1];
  return true;
}

}  // namespace facetor
