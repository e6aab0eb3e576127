#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "dxf/byte_source.h"
#include "dxf/face_record.h"
#include "memory/large_pages.h"

namespace facetor {

/// Where the faces of a drawing lie, as the survey found them, so that each color's passes
/// read only that color's faces. Per face it keeps the number of its color in the order the
/// colors first appeared (its color id), and the byte position and line number where its corners
/// start, each as the varint of its distance from the face before: a few bytes a face. Past its
/// byte budget, or when the drawing holds anything that a pass could read otherwise than the survey
/// did, the index is dropped and the passes read the whole drawing.
///
/// When asked to, the index also keeps the corners of every face, as the survey reads them,
/// so that a small drawing is not read again at all. They are given up for good at the first
/// face not read whole and once they would take more than cornerBudget().
class FaceIndex {
 public:
  /// The kept corners of faces, in file order.
  using Corners = std::vector<FaceCorners, LargePageAllocator<FaceCorners>>;

  static constexpr std::size_t kDefaultBudget = std::size_t{24} << 20;
  /// The most colors the index tells apart, numbered 0 to kColors - 1.
  static constexpr std::size_t kColors = 256;

  explicit FaceIndex(std::size_t budget = kDefaultBudget)
      : budget_(budget), cornerBudget_(std::min(std::size_t{6} << 20, budget / 3)) {}

  /// Back to an empty index that can still be built.
  void clear();
  /// Takes the whole budget's address space at once (or of `bytes` when less), so that the
  /// memory comes from the thread that calls this and goes back whole when the index goes; only
  /// the bytes written are used.
  void reserveBudget(std::size_t bytes = SIZE_MAX) { bytes_.reserve(std::min(bytes, budget_)); }

  /// What the indexes of a drawing's later parts hold together, told in steps of kRoomStep as
  /// each grows (so never more than they hold), and the most they may: beyond it the index of
  /// the drawing in one piece would certainly have passed its budget, since at its start each
  /// part's index takes at most one face's bytes more than the whole would there. Each part
  /// that finds the room taken gives its index up, and with it the index of the whole.
  struct SharedRoom {
    SharedRoom(std::size_t budget, std::size_t parts) : most(budget + parts * kMostPerFace) {}
    std::atomic<std::size_t> held{0};
    const std::size_t most;
  };
  static constexpr std::size_t kRoomStep = 4096;
  /// Counts this index, that of a later part, into `room` from now on.
  void shareRoom(SharedRoom* room) { room_ = room; }

  /// Adds a face of the color first seen as number `colorId` (0 to 255), whose corners start
  /// at byte `position` after line `lineNo`. Faces come in file order.
  void add(std::size_t colorId, std::int64_t position, std::int32_t lineNo);
  /// Gives the index up: the passes will read the whole drawing.
  void drop();
  /// Completes the index: every scan of the drawing ends at line `endLine`, the colors are
  /// listed in the order they first appeared, and `stamp` tells the drawing as it was surveyed.
  /// Without a stamp the index is dropped.
  void finish(std::int32_t endLine, std::optional<SourceStamp> stamp,
              std::vector<std::int32_t> colorsByFirstAppearance);

  /// Keeps the corners of the faces from now on, each added by addCorners() after its face;
  /// takes the address space of cornerBudget() at once, or of `mostFaces` faces when they
  /// take less (more are not kept).
  void keepCorners(std::int64_t mostFaces = -1);
  /// The corners of the face added last, every value read as a number.
  void addCorners(const FaceCorners& corners) {
    if (cornersKept_ && corners_.size() < corners_.capacity() && laterCorners_.empty()) {
      corners_.push_back(corners);
      cornerTriangles_[lastColorId_] += trianglesOf(corners);
    } else {
      dropCorners();
    }
  }
  /// Gives the corners up: the faces will be read from the drawing.
  void dropCorners();
  /// Adds the faces of `later`, the index being built of the drawing's next part by a scan
  /// that counted its lines from line `lines` on, whose colors have the color ids
  /// `colorId` here; with their corners while both keep them and all fit the corner budget
  /// (else the corners are given up), taken over as they lie rather than copied. Once this
  /// index holds another's corners it takes no more of its own.
  void append(FaceIndex& later, const std::size_t* colorId, std::int32_t lines);
  /// True while corners are kept; after finish(), true when those of every face are.
  bool keepsCorners() const { return cornersKept_; }
  /// The corners of the faces, in file order: those of the faces this index found, then those
  /// of the faces appended from each later part in turn.
  struct KeptCorners {
    const Corners& earlier;
    const std::vector<Corners>& later;
    std::size_t size() const {
      std::size_t faces = earlier.size();
      for (const Corners& part : later) faces += part.size();
      return faces;
    }
    /// Calls onFace(corners) for every face in file order.
    template <class OnFace>
    void forEach(OnFace&& onFace) const {
      for (const FaceCorners& face : earlier) onFace(face);
      for (const Corners& part : later) {
        for (const FaceCorners& face : part) onFace(face);
      }
    }
  };
  KeptCorners corners() const { return {corners_, laterCorners_}; }
  /// The bytes the corners may take: a third of the budget, and no more than 6 MiB, unless set.
  std::size_t cornerBudget() const { return cornerBudget_; }
  /// Lets the corners take `bytes`, beside the budget of the index itself.
  void setCornerBudget(std::size_t bytes) { cornerBudget_ = bytes; }

  /// True while faces can still be added.
  bool building() const { return building_; }
  /// True when the passes may read the faces through the index.
  bool usable() const { return usable_; }
  std::int32_t endLine() const { return endLine_; }
  const SourceStamp& stamp() const { return stamp_; }
  /// The bytes the index may take.
  std::size_t budget() const { return budget_; }
  /// The bytes the index takes.
  std::size_t bytes() const { return bytes_.size(); }
  /// The color id of `color`, its number in the order the colors first appeared; -1 when no face
  /// has it.
  int colorIdOf(std::int32_t color) const;
  /// The number of faces of the color with color id `colorId`.
  std::int64_t faceCount(std::size_t colorId) const { return faceCounts_[colorId]; }
  /// The triangles that the faces of color id `colorId` make, while their corners are kept.
  std::int64_t cornerTriangles(std::size_t colorId) const { return cornerTriangles_[colorId]; }

  /// Calls onFace(colorId, position, lineNo) for every face in file order while it returns
  /// true.
  template <class OnFace>
  void forEach(OnFace&& onFace) const;

 private:
  // One face takes at most 1 + 10 + 5 bytes.
  static constexpr std::size_t kMostPerFace = 16;

  void putVarint(std::uint64_t value);
  // Counts another kRoomStep bytes into the shared room, giving the index up where that is
  // taken.
  void tellRoom();
  // append() for faces that fit the budget with room to spare.
  void appendFaces(const FaceIndex& later, const std::size_t* colorId, std::int32_t lines);

  std::size_t budget_;
  std::size_t cornerBudget_;
  bool building_ = true;
  bool usable_ = false;
  std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>> bytes_;
  std::int64_t lastPosition_ = 0;
  std::int32_t lastLine_ = 0;
  std::int32_t endLine_ = 0;
  SourceStamp stamp_;
  std::vector<std::int64_t> faceCounts_ = std::vector<std::int64_t>(kColors);
  std::vector<std::int64_t> cornerTriangles_ = std::vector<std::int64_t>(kColors);
  std::size_t lastColorId_ = 0;  // of the face added last
  std::vector<std::int32_t> colors_;
  bool cornersKept_ = false;
  Corners corners_;
  std::vector<Corners> laterCorners_;  // taken from the parts appended
  SharedRoom* room_ = nullptr;
  std::size_t nextTold_ = kRoomStep;  // the bytes held at which the room next hears
};

template <class OnFace>
void FaceIndex::forEach(OnFace&& onFace) const {
  const std::uint8_t* p = bytes_.data();
  const std::uint8_t* end = p + bytes_.size();
  auto varint = [&p] {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      const std::uint8_t byte = *p++;
      value |= std::uint64_t{byte & 0x7fu} << shift;
      if (byte < 0x80) return value;
    }
  };
  std::int64_t position = 0;
  std::int32_t line = 0;
  while (p != end) {
    const std::size_t colorId = *p++;
    position += static_cast<std::int64_t>(varint());
    line += static_cast<std::int32_t>(varint());
    if (!onFace(colorId, position, line)) return;
  }
}

}  // namespace facetor
