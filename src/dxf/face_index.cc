/*
 * Records each face's color id, source position and line number as one byte and two
 * variable-length differences from the face before, within a byte budget, optionally with the
 * faces' corners. Faces enter through add() in reading order; append() joins the index of a later
 * stretch, and finish() closes the index and makes it usable. Running out of budget or shared room
 * gives up the whole index, after which add() does nothing; the corners can be given up alone.
 */
#include "dxf/face_index.h"

#include <algorithm>
#include <utility>

namespace facetor {

void FaceIndex::clear() {
  // Saved first because the assignment resets it; the constructor carries over only the other
  // budget.
  const std::size_t cornerBudget = cornerBudget_;
  *this = FaceIndex(budget_);
  cornerBudget_ = cornerBudget;
}

// Seven bits a byte, lowest first, the high bit set on each byte but the last: 300 becomes 0xAC
// 0x02.
void FaceIndex::putVarint(std::uint64_t value) {
  while (value >= 0x80) {
    bytes_.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  bytes_.push_back(static_cast<std::uint8_t>(value));
}

void FaceIndex::add(std::size_t colorId, std::int64_t position, std::int32_t lineNo) {
  if (!building_) return;
  // The storage grows by doubling up to the budget and never past it.
  if (bytes_.capacity() - bytes_.size() < kMostPerFace) {
    if (budget_ - bytes_.size() < kMostPerFace) {
      drop();
      return;
    }
    bytes_.reserve(std::min(budget_, std::max<std::size_t>(2 * bytes_.capacity(), 4096)));
  }
  bytes_.push_back(static_cast<std::uint8_t>(colorId));
  putVarint(static_cast<std::uint64_t>(position - lastPosition_));
  // Cut to 32 bits before widening, so a line number below the last one wraps to at most five
  // bytes, not ten: -1 is stored as 0xFFFFFFFF.
  putVarint(static_cast<std::uint64_t>(static_cast<std::uint32_t>(lineNo - lastLine_)));
  lastPosition_ = position;
  lastLine_ = lineNo;
  lastColorId_ = colorId;
  ++faceCounts_[colorId];
  if (room_ != nullptr && bytes_.size() >= nextTold_) tellRoom();
}

void FaceIndex::tellRoom() {
  nextTold_ += kRoomStep;
  // fetch_add returns the sum before this step, hence the second addition.
  if (room_->held.fetch_add(kRoomStep, std::memory_order_relaxed) + kRoomStep > room_->most) {
    drop();
  }
}

void FaceIndex::drop() {
  building_ = false;
  usable_ = false;
  // Swapping with an empty vector frees the storage, which clear() would keep.
  decltype(bytes_)().swap(bytes_);
  dropCorners();
}

// Reserves once; the capacity obtained is later the limit append() checks against. A negative
// `mostFaces` means no known bound, so the whole corner budget is reserved.
void FaceIndex::keepCorners(std::int64_t mostFaces) {
  if (!building_) return;
  cornersKept_ = true;
  std::size_t faces = cornerBudget() / sizeof(FaceCorners);
  if (mostFaces >= 0 && static_cast<std::uint64_t>(mostFaces) < faces) {
    faces = static_cast<std::size_t>(mostFaces);
  }
  corners_.reserve(faces);
}

void FaceIndex::dropCorners() {
  cornersKept_ = false;
  Corners().swap(corners_);
  std::vector<Corners>().swap(laterCorners_);
}

void FaceIndex::append(FaceIndex& later, const std::size_t* colorId, std::int32_t lines) {
  if (!later.building_) drop();
  if (!later.cornersKept_) dropCorners();
  // The slack covers the first face, which is encoded anew and may grow. Without it, faces go one
  // by one through add(), which drops the index once the budget is reached.
  if (building_ && !later.bytes_.empty() &&
      later.bytes_.size() + 2 * kMostPerFace <= budget_ - bytes_.size()) {
    appendFaces(later, colorId, lines);
  } else {
    later.forEach([&](std::size_t laterColorId, std::int64_t position, std::int32_t line) {
      add(colorId[laterColorId], position, line + lines);
      return building_;
    });
  }
  if (!cornersKept_) return;
  if (!later.laterCorners_.empty()) {
    dropCorners();
    return;
  }
  for (std::size_t id = 0; id < kColors; ++id) {
    if (later.cornerTriangles_[id] != 0) {
      cornerTriangles_[colorId[id]] += later.cornerTriangles_[id];
    }
  }
  // All the corners fit the room this index took for its own, as they would in one piece.
  const std::size_t held = corners().size();
  // The first test keeps the unsigned subtraction in the second from wrapping.
  if (held > corners_.capacity() || later.corners_.size() > corners_.capacity() - held) {
    dropCorners();
    return;
  }
  laterCorners_.push_back(std::move(later.corners_));
}

void FaceIndex::appendFaces(const FaceIndex& later, const std::size_t* colorId,
                            std::int32_t lines) {
  // A face is its color id and two varints.
  auto pastVarints = [](auto* p) {
    for (int varint = 0; varint < 2; ++varint) {
      while (*p++ >= 0x80) {
      }
    }
    return p;
  };
  // The first face, measured from this index's last one.
  const std::uint8_t* first = later.bytes_.data();
  std::size_t firstId = 0;
  later.forEach([&](std::size_t id, std::int64_t position, std::int32_t line) {
    firstId = id;
    add(colorId[id], position, line + lines);
    return false;
  });
  // The others keep their distances from the face before: their bytes are taken as they
  // are, each face's color id renumbered.
  const std::uint8_t* rest = pastVarints(first + 1);
  const std::size_t start = bytes_.size();
  const auto count = static_cast<std::size_t>(later.bytes_.data() + later.bytes_.size() - rest);
  if (bytes_.capacity() - start < count) {
    bytes_.reserve(std::min(budget_, std::max(2 * bytes_.capacity(), start + count)));
  }
  // Needs no budget test here: append() checked that all of `later` fits.
  bytes_.insert(bytes_.end(), rest, rest + count);
  std::uint8_t* p = bytes_.data() + start;
  std::uint8_t* const end = bytes_.data() + bytes_.size();
  while (p != end) {
    *p = static_cast<std::uint8_t>(colorId[*p]);
    p = pastVarints(p + 1);
  }
  for (std::size_t id = 0; id < kColors; ++id) {
    if (later.faceCounts_[id] != 0) faceCounts_[colorId[id]] += later.faceCounts_[id];
  }
  --faceCounts_[colorId[firstId]];  // counted by add()
  // The next add() measures from the last face appended, so these must match it, in this index's
  // numbering.
  lastPosition_ = later.lastPosition_;
  lastLine_ = later.lastLine_ + lines;
  lastColorId_ = colorId[later.lastColorId_];
}

void FaceIndex::finish(std::int32_t endLine, std::optional<SourceStamp> stamp,
                       std::vector<std::int32_t> colorsByFirstAppearance) {
  if (!stamp) drop();
  if (!building_) return;
  std::int64_t faces = 0;
  for (std::int64_t count : faceCounts_) faces += count;
  // Corners are kept for all faces or none.
  if (cornersKept_ && static_cast<std::int64_t>(corners().size()) != faces) dropCorners();
  building_ = false;
  usable_ = true;
  endLine_ = endLine;
  stamp_ = *stamp;
  colors_ = std::move(colorsByFirstAppearance);
}

int FaceIndex::colorIdOf(std::int32_t color) const {
  auto found = std::find(colors_.begin(), colors_.end(), color);
  return found == colors_.end() ? -1 : static_cast<int>(found - colors_.begin());
}

}  // namespace facetor
