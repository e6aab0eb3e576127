#include "dxf/survey.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <string_view>

#include "dxf/numbers.h"
#include "dxf/split_point.h"
#include "parallel/worker.h"

namespace facetor {
namespace {

// The code/value pairs of a face's corners: x, y and z of four corners.
constexpr std::size_t kCornerPairs = 12;

// The survey loop over the lines of one scanner, from where it stands.
class SurveyScan {
 public:
  enum class Outcome { Ended, Failed, Stopped };

  // With corners measured relative to an origin (the scene as drawn), the scan also reads every
  // face's corner values into the box that holds them.
  SurveyScan(DxfScanner& dxf, FaceIndex* index)
      : dxf_(dxf), index_(index), measuring_(dxf.origin().relative) {}

  // Scans to the end, or to a failure; with `stopAt`, or once told by stopAt() from another
  // thread, stops instead where the next pair would start at that byte with no face's corners
  // still to be checked.
  Outcome run(std::int64_t stopAt = -1) {
    for (;;) {
      const std::int64_t stop = stopAt >= 0 ? stopAt : stop_.load(std::memory_order_relaxed);
      if (stop >= 0 && cornerPair_ == kCornerPairs && dxf_.position() == stop) {
        return Outcome::Stopped;
      }
      const EntityScan scan = cornerPair_ < kCornerPairs && readsCorners()
                                  ? nextKeepingCorner(cornerPair_)
                                  : dxf_.nextEntity();
      if (cornerPair_ < kCornerPairs) {
        // The pass for this face's color reads these lines as its corners, up to the first code
        // line that differs from the code it expects: none may start an entity in this scan.
        if (scan != EntityScan::NotEntityStart && indexing()) index_->drop();
        ++cornerPair_;
      }
      if (scan == EntityScan::FaceStart) {
        faceSeen_ = true;
        progress_.store(dxf_.position(), std::memory_order_relaxed);
        if (!dxf_.readFaceHeader(header_)) return fail(Failure::WrongColorCode, dxf_.groupCode());
        const std::int32_t color = header_.color;
        if (color > 255) return fail(Failure::ColorAbove255, color);
        auto known = std::find(colors_.begin(), colors_.end(), color);
        if (known == colors_.end()) {
          if (colors_.size() == kMaxColors) {
            return fail(Failure::TooManyColors, static_cast<std::int32_t>(kMaxColors) + 1);
          }
          known = colors_.insert(colors_.end(), color);
        }
        if (indexing()) {
          // A face at the end would be read whole by its own color's pass only.
          if (dxf_.endReached()) index_->drop();
          index_->add(static_cast<std::size_t>(known - colors_.begin()), dxf_.position(),
                      dxf_.lineNo());
        }
        if (indexing() || measuring_) cornerPair_ = 0;
        if (readsCorners() && dxf_.readPlainCorners(corners_)) keepPlainCorners();
      }
      if (dxf_.endReached()) {
        if (indexing() && cornerPair_ < kCornerPairs) index_->drop();
        endLine_ = dxf_.lineNo();
        return Outcome::Ended;
      }
    }
  }

  // Tells the scan, running on another thread, where to stop as run(stopAt) would.
  void stopAt(std::int64_t position) { stop_.store(position, std::memory_order_relaxed); }
  // About where the scan, running on another thread, has got: the last face it met.
  std::int64_t progress() const { return progress_.load(std::memory_order_relaxed); }

  const Result& failure() const { return failure_; }
  // The box of the corner values read as numbers, when measuring.
  const CornerBox& box() const { return box_; }
  // The colors found, in the order they first appeared.
  std::vector<std::int32_t>& colors() { return colors_; }
  bool faceSeen() const { return faceSeen_; }
  std::int32_t endLine() const { return endLine_; }

 private:
  // The scan step of corner pair `pair` of the face indexed last, which keeps the value when
  // the pass of the face's color would read it as such without question: a code line of just
  // the two digits of the code expected there, and a value line holding a number. Anything
  // else, which only the passes in their order can tell the meaning of, gives up the corners.
  //
  // A value that is no number keeps one read before it, which the box already holds.
  EntityScan nextKeepingCorner(std::size_t pair) {
    const std::size_t corner = pair / 3;
    const std::size_t axis = pair % 3;
    std::array<float, 4>& values = axis == 0 ? corners_.x : axis == 1 ? corners_.y : corners_.z;
    const auto code = static_cast<std::int32_t>(10 * (axis + 1) + corner);
    bool kept = false;
    const EntityScan scan = dxf_.nextCornerPair(code, values[corner], kept);
    if (kept && measuring_) box_.add(axis, values[corner]);
    if (!keepsCorners()) return scan;
    if (!kept) {
      index_->dropCorners();
    } else if (pair == kCornerPairs - 1) {
      index_->addCorners(corners_);
    }
    return scan;
  }

  // After readPlainCorners(): the face's corners were read whole, every value a number.
  void keepPlainCorners() {
    if (measuring_) {
      for (std::size_t corner = 0; corner < 4; ++corner) {
        box_.add(0, corners_.x[corner]);
        box_.add(1, corners_.y[corner]);
        box_.add(2, corners_.z[corner]);
      }
    }
    if (keepsCorners()) index_->addCorners(corners_);
    cornerPair_ = kCornerPairs;
  }

  bool indexing() const { return index_ != nullptr && index_->building(); }
  bool keepsCorners() const { return index_ != nullptr && index_->keepsCorners(); }
  bool readsCorners() const { return measuring_ || keepsCorners(); }

  Outcome fail(Failure failure, std::int32_t number) {
    failure_.failure = failure;
    failure_.number = number;
    failure_.line = dxf_.lineNo();
    return Outcome::Failed;
  }

  DxfScanner& dxf_;
  FaceIndex* index_;
  bool measuring_;
  CornerBox box_;
  std::vector<std::int32_t> colors_;
  bool faceSeen_ = false;
  // The corner pair of the last face that the next scan step reads, while indexing.
  std::size_t cornerPair_ = kCornerPairs;
  FaceRecord header_;  // the color of the face read last
  FaceCorners corners_{};
  Result failure_;
  std::int32_t endLine_ = 0;
  std::atomic<std::int64_t> stop_{-1};
  std::atomic<std::int64_t> progress_{0};
};

// A failed survey: no colors, and no index either.
SurveyResult failed(const Result& failure, FaceIndex* index) {
  if (index != nullptr) index->drop();
  SurveyResult survey;
  static_cast<Result&>(survey) = failure;
  return survey;
}

// The survey's finding from the lines of a scan that ended.
SurveyResult ended(DxfScanner& dxf, FaceIndex* index, std::vector<std::int32_t> colors,
                   bool faceSeen, std::int32_t endLine, const CornerBox& box) {
  SurveyResult survey;
  survey.box = box;
  if (!faceSeen) {
    survey.failure = Failure::NotDxf;
    survey.line = endLine;
    return survey;
  }
  if (index != nullptr) index->finish(endLine, dxf.stamp(), colors);
  std::sort(colors.begin(), colors.end());
  survey.colors = std::move(colors);
  return survey;
}

// An entity name for the survey's split: a line starting with a letter, or with a digit and a
// letter as "3DFACE".
bool isEntityName(std::string_view name) {
  auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return (!name.empty() && isLetter(name[0])) ||
         (name.size() >= 2 && name[0] >= '0' && name[0] <= '9' && isLetter(name[1]));
}

// A later part of a survey, on a scanner of its own from byte `start` on, its lines counted
// from there.
struct LaterPart {
  std::int64_t start = -1;
  std::unique_ptr<DxfScanner> dxf;
  std::unique_ptr<FaceIndex> index;
  std::unique_ptr<SurveyScan> scan;
  SurveyScan::Outcome outcome = SurveyScan::Outcome::Failed;
  std::atomic<bool> done{false};  // read on another thread, and done
};

// Joins the later parts to the earlier one, which stopped where the first starts: each part in
// turn while the one before stopped exactly where it starts. False when only a scan of the
// whole drawing in one piece can tell the finding: the colors of the parts together are more
// than a drawing may use, or the lines more than are counted.
bool join(DxfScanner& dxf, SurveyScan& earlier, FaceIndex* index,
          const std::vector<std::unique_ptr<LaterPart>>& parts, SurveyResult& survey) {
  std::size_t count = 1;
  while (count < parts.size() && parts[count - 1]->outcome == SurveyScan::Outcome::Stopped) {
    ++count;
  }
  if (parts[count - 1]->outcome == SurveyScan::Outcome::Stopped) return false;
  std::vector<std::int32_t>& colors = earlier.colors();
  std::vector<std::array<std::size_t, kMaxColors>> colorIds(count);
  std::vector<std::int64_t> lines(count);  // where each part's lines start
  lines[0] = dxf.lineNo();
  for (std::size_t p = 0; p < count; ++p) {
    const LaterPart& part = *parts[p];
    if (p + 1 < count) lines[p + 1] = lines[p] + part.dxf->lineNo();
    const std::vector<std::int32_t>& partColors = part.scan->colors();
    for (std::size_t i = 0; i < partColors.size(); ++i) {
      auto known = std::find(colors.begin(), colors.end(), partColors[i]);
      if (known == colors.end()) {
        if (colors.size() == kMaxColors) return false;
        known = colors.insert(colors.end(), partColors[i]);
      }
      colorIds[p][i] = static_cast<std::size_t>(known - colors.begin());
    }
  }
  const LaterPart& last = *parts[count - 1];
  const std::int64_t endLine =
      lines[count - 1] + (last.outcome == SurveyScan::Outcome::Failed ? last.scan->failure().line
                                                                      : last.scan->endLine());
  if (endLine >= std::numeric_limits<std::int32_t>::max()) return false;
  if (last.outcome == SurveyScan::Outcome::Failed) {
    Result failure = last.scan->failure();
    failure.line = static_cast<std::int32_t>(endLine);
    survey = failed(failure, index);
    return true;
  }
  CornerBox box = earlier.box();
  bool faceSeen = earlier.faceSeen();
  // A part that gave its index up gives up that of the whole: none of the others is taken in.
  for (std::size_t p = 0; p < count && index != nullptr; ++p) {
    if (!parts[p]->index->building()) index->drop();
  }
  for (std::size_t p = 0; p < count; ++p) {
    if (index != nullptr) {
      index->append(*parts[p]->index, colorIds[p].data(), static_cast<std::int32_t>(lines[p]));
    }
    box.merge(parts[p]->scan->box());
    faceSeen = faceSeen || parts[p]->scan->faceSeen();
    // Its memory goes before the next part's faces are added.
    parts[p]->scan.reset();
    parts[p]->index.reset();
  }
  survey = ended(dxf, index, std::move(colors), faceSeen, static_cast<std::int32_t>(endLine), box);
  return true;
}

// A face of the fixed layout takes some 150 to 200 bytes of a drawing, and never less than 77:
// its name, layer and color pairs and twelve corner pairs of the shortest lines.
constexpr std::int64_t kBytesPerFace = 150;
constexpr std::int64_t kLeastBytesPerFace = 64;

// Has a new index keep the corners of the faces as well when they would likely all fit. A
// drawing of shorter faces may hold more than fit, and then they are given up on the way.
void keepCornersOfSmallDrawing(DxfScanner& dxf, FaceIndex* index) {
  if (index == nullptr || !index->building() || index->keepsCorners()) return;
  const std::optional<SourceStamp> stamp = dxf.stamp();
  const auto faces = static_cast<std::int64_t>(index->cornerBudget() / sizeof(FaceCorners));
  if (stamp && stamp->size / kBytesPerFace <= faces) {
    index->keepCorners(stamp->size / kLeastBytesPerFace + 1);
  }
}

}  // namespace

SurveyResult surveyColors(DxfScanner& dxf, FaceIndex* index) {
  keepCornersOfSmallDrawing(dxf, index);
  SurveyScan scan(dxf, index);
  if (scan.run() == SurveyScan::Outcome::Failed) return failed(scan.failure(), index);
  return ended(dxf, index, std::move(scan.colors()), scan.faceSeen(), scan.endLine(), scan.box());
}

namespace {

// A later part from byte `start` of the drawing `source` holds, measured as `dxf` measures,
// with an index of its own while there is `index` (reserveFor() readies it); none where the
// source cannot be read from there.
std::unique_ptr<LaterPart> laterPart(DxfScanner& dxf, std::unique_ptr<ByteSource> source,
                                     std::int64_t start, const FaceIndex* index) {
  auto part = std::make_unique<LaterPart>();
  part->start = start;
  part->dxf = std::make_unique<DxfScanner>();
  part->dxf->open(std::move(source));
  part->dxf->measureFrom(dxf.origin());
  if (!part->dxf->startAt(start)) return nullptr;
  part->index = std::make_unique<FaceIndex>(index != nullptr ? index->budget() : 0);
  if (index != nullptr) part->index->setCornerBudget(index->cornerBudget());
  part->scan =
      std::make_unique<SurveyScan>(*part->dxf, index != nullptr ? part->index.get() : nullptr);
  return part;
}

// A face takes some 150 to 200 bytes of a drawing and 5 or 6 of the index; one of the shortest
// lines, 77 bytes and up to 16.
constexpr std::int64_t kDrawingBytesPerIndexByte = 24;

// Reserves the address space that the index of `part`, ending at byte `end`, likely takes
// (beyond it, the index grows as it needs), or where the end is not known (negative) the whole
// budget: the memory comes from this thread and goes back whole when the index goes. Where
// each part reserved the whole budget, each would fill a large page of its own with a few
// hundred kilobytes. Where `index` keeps the corners, the part keeps those of as many faces as
// its bytes can hold.
void reserveFor(LaterPart& part, std::int64_t end, const FaceIndex* index) {
  const std::int64_t bytes = end < 0 ? -1 : end - part.start;
  part.index->reserveBudget(
      bytes < 0 ? SIZE_MAX : static_cast<std::size_t>(bytes / kDrawingBytesPerIndexByte));
  if (index != nullptr && index->keepsCorners()) {
    part.index->keepCorners(bytes < 0 ? -1 : bytes / kLeastBytesPerFace + 1);
  }
}

// Once this thread's part is surveyed while `later`, the last part, is still being read: the
// back half of what `later` has left (or, with `from` not negative, from there on), surveyed
// here as a part of its own from an entity there, its index counted into `room`; `later` is
// told to stop where that starts.
std::unique_ptr<LaterPart> takeOver(DxfScanner& dxf, LaterPart& later, FaceIndex* index,
                                    const std::optional<SourceStamp>& stamp, std::int64_t from,
                                    FaceIndex::SharedRoom* room) {
  const std::int64_t progress = std::max(later.start, later.scan->progress());
  if (from < 0) {
    if (later.done.load(std::memory_order_acquire) || !stamp) return nullptr;
    const std::int64_t left = stamp->size - progress;
    if (left < kLeastSplitBytes) return nullptr;
    from = progress + left / 2;
  }
  std::unique_ptr<ByteSource> source = dxf.reopen();
  const std::int64_t start = source != nullptr ? splitPoint(*source, from, isEntityName) : -1;
  if (start <= progress) return nullptr;
  std::unique_ptr<LaterPart> part = laterPart(dxf, std::move(source), start, index);
  if (part == nullptr) return nullptr;
  reserveFor(*part, stamp ? stamp->size : -1, index);
  part->index->shareRoom(room);
  later.scan->stopAt(start);
  return part;
}

// What a part adds to the memory of a survey that keeps the corners, beyond its share of them:
// the last large page of its corners, partly filled, its reader's block and its index.
constexpr std::int64_t kPartBytes = std::int64_t{2} << 20;

// The most parts a drawing of `size` bytes is surveyed in: one a thread; where the corners are
// kept, no more than the room that the corners the drawing likely has leave in their budget
// pays for, so that the parts take no more memory than the budget allows.
std::int64_t mostParts(const FaceIndex* index, std::int64_t size) {
  const std::int64_t threads = partThreads();
  if (index == nullptr || !index->keepsCorners()) return threads;
  const std::int64_t corners =
      size / kBytesPerFace * static_cast<std::int64_t>(sizeof(FaceCorners));
  const std::int64_t room = static_cast<std::int64_t>(index->cornerBudget()) - corners;
  return std::min(threads, 2 + std::max<std::int64_t>(0, room / kPartBytes));
}

// The later parts of a survey, in drawing order, from entities at or after the bytes of
// `splitsFrom`, or else chosen for the threads there are; each stops where the next starts.
std::vector<std::unique_ptr<LaterPart>> laterParts(DxfScanner& dxf, FaceIndex* index,
                                                   const std::optional<SourceStamp>& stamp,
                                                   std::vector<std::int64_t> splitsFrom) {
  if (splitsFrom.empty() && stamp && stamp->size >= kLeastSplitBytes) {
    // A part for each further thread, as long as each gets enough bytes to pay for it.
    const std::int64_t parts = std::min<std::int64_t>(
        mostParts(index, stamp->size), std::max<std::int64_t>(2, stamp->size / kLeastSplitBytes));
    for (std::int64_t part = 1; part < parts; ++part) {
      splitsFrom.push_back(splitSearchFrom(0, stamp->size, part, parts));
    }
  }
  std::vector<std::unique_ptr<LaterPart>> parts;
  for (const std::int64_t from : splitsFrom) {
    std::unique_ptr<ByteSource> source = dxf.reopen();
    const std::int64_t start = source != nullptr ? splitPoint(*source, from, isEntityName) : -1;
    if (start < 0 || (!parts.empty() && start <= parts.back()->start)) continue;
    std::unique_ptr<LaterPart> part = laterPart(dxf, std::move(source), start, index);
    if (part == nullptr) continue;
    if (!parts.empty()) parts.back()->scan->stopAt(start);
    parts.push_back(std::move(part));
  }
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::int64_t end = p + 1 < parts.size() ? parts[p + 1]->start : stamp ? stamp->size : -1;
    reserveFor(*parts[p], end, index);
  }
  return parts;
}

}  // namespace

SurveyResult surveyColorsInParts(DxfScanner& dxf, FaceIndex* index,
                                 const std::vector<std::int64_t>& splitsFrom,
                                 std::int64_t takeOverFrom) {
  const std::optional<SourceStamp> stamp = dxf.stamp();
  keepCornersOfSmallDrawing(dxf, index);
  std::vector<std::unique_ptr<LaterPart>> parts = laterParts(dxf, index, stamp, splitsFrom);
  if (parts.empty()) return surveyColors(dxf, index);
  // The indexes of the later parts (and of the one taken over from the last of them) share
  // the budget of the whole.
  FaceIndex::SharedRoom room(index != nullptr ? index->budget() : 0, parts.size() + 1);
  for (std::unique_ptr<LaterPart>& part : parts) part->index->shareRoom(&room);
  // The earlier part's index takes the later ones' faces at the join: reserved whole, it grows
  // into its room rather than being copied while both are held.
  if (index != nullptr) index->reserveBudget();
  std::unique_ptr<LaterPart> takenOver;
  SurveyScan scan(dxf, index);
  SurveyScan::Outcome outcome = SurveyScan::Outcome::Failed;
  const std::int64_t start = parts[0]->start;
  inParallel(
      parts.size(),
      [&parts](std::size_t p) {
        parts[p]->outcome = parts[p]->scan->run();
        parts[p]->done.store(true, std::memory_order_release);
      },
      [&] {
        outcome = scan.run(start);
        if (outcome != SurveyScan::Outcome::Stopped) return;
        takenOver = takeOver(dxf, *parts.back(), index, stamp, takeOverFrom, &room);
        if (takenOver != nullptr) takenOver->outcome = takenOver->scan->run();
      },
      // The progress of the parts is told from here, where the drawing was opened.
      [&dxf] { dxf.tellProgress(); }, kProgressEvery);
  dxf.tellProgress();
  if (takenOver != nullptr) parts.push_back(std::move(takenOver));
  if (outcome == SurveyScan::Outcome::Stopped) {
    SurveyResult survey;
    if (join(dxf, scan, index, parts, survey)) return survey;
    // The earlier part goes on through the later ones itself.
    outcome = scan.run();
  }
  if (outcome == SurveyScan::Outcome::Failed) return failed(scan.failure(), index);
  return ended(dxf, index, std::move(scan.colors()), scan.faceSeen(), scan.endLine(), scan.box());
}

CornerOrigin originNear(DxfScanner& dxf) {
  // The first face's corner, read in double precision and kept as a float: near enough to
  // every corner of the drawing for its detail to fit single precision.
  CornerOrigin origin;
  origin.relative = true;
  const CornerOrigin before = dxf.origin();
  dxf.measureFrom(origin);
  dxf.restart();
  FaceRecord face;
  while (dxf.position() < kOriginSearchBytes) {
    if (dxf.nextEntity() == EntityScan::FaceStart) {
      if (dxf.readFaceHeader(face) && dxf.readCorners(face) && dxf.cornersComplete()) {
        origin.anchor(face.x[0], face.y[0], face.z[0]);
      }
      break;
    }
    if (dxf.endReached()) break;
  }
  origin.anchored = true;
  dxf.measureFrom(before);
  dxf.restart();
  return origin;
}

}  // namespace facetor
