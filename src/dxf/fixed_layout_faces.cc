#include "dxf/fixed_layout_faces.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace facetor {
namespace {

// Collects the triangles of faces in `triangles`, which has room for those of a chunk's faces,
// and hands them on a chunk at a time.
class Chunker {
 public:
  Chunker(const FaceSource::OnChunk& onChunk, float* triangles)
      : onChunk_(onChunk), triangles_(triangles), end_(triangles) {}

  template <class Face>
  void add(const Face& face) {
    end_ = putTriangles(end_, face);
    if (++faces_ == FixedLayoutFaces::kChunkFaces) flush();
  }

  void flush() {
    const auto count = static_cast<std::int64_t>(static_cast<std::size_t>(end_ - triangles_) /
                                                 TriangleChunk::kFloats);
    if (count != 0) onChunk_(TriangleChunk{count, triangles_});
    end_ = triangles_;
    faces_ = 0;
  }

 private:
  const FaceSource::OnChunk& onChunk_;
  float* triangles_;
  float* end_;
  std::size_t faces_ = 0;
};

// A pass that gives only its triangle count, when there are any.
void giveCount(std::int64_t triangles, const FaceSource::OnChunk& onChunk) {
  if (triangles != 0) onChunk(TriangleChunk{triangles, nullptr});
}

void giveFaces(const HeldFaces& faces, float* triangles, const FaceSource::OnChunk& onChunk) {
  Chunker chunker(onChunk, triangles);
  for (std::size_t i = 0; i < faces.count; ++i) chunker.add(faces.at(i));
  chunker.flush();
}

// Below this many faces a second thread costs more than it saves.
constexpr std::size_t kLeastSharedFaces = 2048;

// The triangles of held faces, the faces of each chunk made triangles in two halves, the later
// half on the worker's thread, each half handed on as a chunk of its own. Where all the faces
// fit in the room, which then stays as it is until the pass ends, the chunks are lasting.
void giveFaces(const HeldFaces& faces, float* room, Worker& worker,
               const FaceSource::OnChunk& onChunk) {
  constexpr std::size_t kFaceFloats = 2 * TriangleChunk::kFloats;
  auto put = [&faces](std::size_t from, std::size_t to, float* out) {
    // The faces of a color lie anywhere among the others: each is asked for some faces ahead.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = from; i != to; ++i) {
      if (i + kAhead < to) __builtin_prefetch(&faces.at(i + kAhead));
      out = putTriangles(out, faces.at(i));
    }
    return out;
  };
  const bool lasting = faces.count <= FixedLayoutFaces::kChunkFaces;
  auto give = [&onChunk, lasting](const float* begin, const float* end) {
    const auto count =
        static_cast<std::int64_t>(static_cast<std::size_t>(end - begin) / TriangleChunk::kFloats);
    if (count != 0) onChunk(TriangleChunk{count, begin, lasting});
  };
  for (std::size_t from = 0; from < faces.count;) {
    const std::size_t to = std::min(faces.count, from + FixedLayoutFaces::kChunkFaces);
    if (to - from < kLeastSharedFaces) {
      give(room, put(from, to, room));
    } else {
      const std::size_t split = from + (to - from) / 2;
      float* later = room + kFaceFloats * (split - from);
      float* laterEnd = later;
      float* firstEnd = room;
      worker.inParallel([&] { laterEnd = put(split, to, later); },
                        [&] { firstEnd = put(from, split, room); });
      give(room, firstEnd);
      give(later, laterEnd);
    }
    from = to;
  }
}

// The triangles that held faces make, counted in two halves as giveFaces makes them.
std::int64_t countTriangles(const HeldFaces& faces, Worker& worker) {
  if (faces.count < kLeastSharedFaces) return faces.triangles();
  const std::size_t split = faces.count / 2;
  std::int64_t later = 0;
  std::int64_t first = 0;
  worker.inParallel([&] { later = faces.triangles(split, faces.count); },
                    [&] { first = faces.triangles(0, split); });
  return first + later;
}

}  // namespace

FixedLayoutFaces::FixedLayoutFaces(DxfScanner& dxf, const FaceIndex& index,
                                   std::vector<std::int32_t> colors, const CornerBox& box)
    : dxf_(dxf), index_(index), colors_(std::move(colors)), box_(box) {}

FixedLayoutFaces::~FixedLayoutFaces() = default;

PassEnd FixedLayoutFaces::cornerMismatch(const DxfScanner& reader) {
  lineCount_ = reader.lineNo();
  PassEnd end;
  end.failure = Failure::CornerMismatch;
  end.number = reader.groupCode();
  end.line = reader.lineNo();
  end.lineCount = lineCount_;
  return end;
}

bool FixedLayoutFaces::indexUsable() {
  if (!indexLost_ && (!index_.usable() || dxf_.stamp() != index_.stamp())) indexLost_ = true;
  return !indexLost_;
}

void FixedLayoutFaces::decide() {
  if (indexUsable() && index_.keepsCorners()) {
    plan_ = Plan::SurveyCorners;
    surveyCorners_.sort(index_);
  } else {
    plan_ = Plan::Sweeps;
  }
}

float* FixedLayoutFaces::chunkRoom() {
  if (!chunk_) chunk_ = LargeBuffer<float>(2 * kChunkFaces * TriangleChunk::kFloats);
  return chunk_.get();
}

DxfScanner* FixedLayoutFaces::helper() {
  if (!helperTried_) {
    helperTried_ = true;
    if (std::unique_ptr<ByteSource> source = dxf_.reopen()) {
      helper_ = std::make_unique<DxfScanner>();
      helper_->open(std::move(source));
      helper_->measureFrom(dxf_.origin());
      if (helper_->stamp() != index_.stamp()) helper_.reset();
    }
  }
  return helper_.get();
}

bool FixedLayoutFaces::sweepFrom(std::size_t slot, Worker& worker) {
  batch_.reset();
  large_.reset();
  const std::size_t count = Batch::colorsFitting(index_, colors_, slot);
  if (count == 0) {
    large_ = std::make_unique<LargeColor>(index_, colors_[slot]);
    if (large_->count(dxf_, helper(), worker)) return true;
    large_.reset();
    return false;
  }
  batch_ = std::make_unique<Batch>(index_, colors_, slot, count);
  if (batch_->read(dxf_, helper(), worker)) return true;
  batch_.reset();
  return false;
}

PassEnd FixedLayoutFaces::pass(std::int32_t color, Pass pass, Worker& worker,
                               const OnChunk& onChunk) {
  if (plan_ == Plan::Undecided) decide();
  if (plan_ == Plan::SurveyCorners) {
    const int colorId = index_.colorIdOf(color);
    if (colorId < 0) return PassEnd{{}, lineCount_};
    return passOfHeldFaces(pass, surveyCorners_.facesOf(static_cast<std::size_t>(colorId)), worker,
                           onChunk);
  }
  if (plan_ == Plan::Sweeps) {
    // A color read in a sweep is given as read, also should the drawing change meanwhile.
    if (large_ != nullptr && large_->color() == color) {
      return passOfLargeColor(pass, worker, onChunk);
    }
    const int colorId = index_.colorIdOf(color);
    if (batch_ != nullptr && colorId >= 0 && batch_->holds(static_cast<std::size_t>(colorId))) {
      return passOfHeldFaces(pass, batch_->facesOf(static_cast<std::size_t>(colorId)), worker,
                             onChunk);
    }
    while (slot_ < colors_.size() && colors_[slot_] != color) ++slot_;
    if (pass == Pass::Index && colorId >= 0 && slot_ < colors_.size() && indexUsable()) {
      if (sweepFrom(slot_, worker)) return this->pass(color, pass, worker, onChunk);
      // Each color's passes in their order tell what faces that do not read whole hold.
      plan_ = Plan::PassesInOrder;
    }
  }
  return passInOrder(color, onChunk);
}

PassEnd FixedLayoutFaces::passOfHeldFaces(Pass pass, const HeldFaces& faces, Worker& worker,
                                          const OnChunk& onChunk) {
  if (pass == Pass::Index) {
    giveCount(faces.knownTriangles >= 0 ? faces.knownTriangles : countTriangles(faces, worker),
              onChunk);
  } else {
    giveFaces(faces, chunkRoom(), worker, onChunk);
    if (faces.count != 0) carried_ = faces.at(faces.count - 1).record();
  }
  lineCount_ = index_.endLine();
  return PassEnd{{}, lineCount_};
}

PassEnd FixedLayoutFaces::passOfLargeColor(Pass pass, Worker& worker, const OnChunk& onChunk) {
  lineCount_ = index_.endLine();
  if (pass == Pass::Index) {
    giveCount(large_->triangles(), onChunk);
    return PassEnd{{}, lineCount_};
  }
  DxfScanner* stopped = large_->sweep(dxf_, helper(), worker, [&](const HeldFaces& faces) {
    giveFaces(faces, chunkRoom(), onChunk);
  });
  if (stopped != nullptr) return cornerMismatch(*stopped);
  carried_ = large_->lastFace().record();
  return PassEnd{{}, lineCount_};
}

PassEnd FixedLayoutFaces::passInOrder(std::int32_t color, const OnChunk& onChunk) {
  Chunker chunker(onChunk, chunkRoom());
  const int colorId = indexUsable() ? index_.colorIdOf(color) : -1;
  if (colorId < 0) {
    dxf_.restart();
    const ScanResult scan =
        dxf_.scanColor(color, carried_, [&](const FaceRecord& face) { chunker.add(face); });
    chunker.flush();
    if (scan == ScanResult::CornerMismatch) return cornerMismatch(dxf_);
    lineCount_ = dxf_.lineNo();
    return PassEnd{{}, lineCount_};
  }
  const auto id = static_cast<std::size_t>(colorId);
  const bool whole =
      readColorFaces(dxf_, index_, id, 0, static_cast<std::size_t>(index_.faceCount(id)),
                     [&](std::size_t, DxfScanner& reader) {
                       if (!reader.readCorners(carried_)) return false;
                       chunker.add(carried_);
                       return true;
                     });
  chunker.flush();
  if (!whole) return cornerMismatch(dxf_);
  lineCount_ = index_.endLine();
  return PassEnd{{}, lineCount_};
}

}  // namespace facetor
