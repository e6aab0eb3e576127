#include "dxf/any_layout_reader.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "dxf/block_table.h"
#include "dxf/entity_decoder.h"
#include "dxf/face_record.h"
#include "dxf/group_pairs.h"
#include "dxf/layer_table.h"
#include "dxf/mesh_builders.h"
#include "dxf/placement_geometry.h"
#include "dxf/split_point.h"
#include "parallel/worker.h"

namespace facetor {
namespace {

// Writes triangle `triangle` (0 or 1) of a face with `corners`, as the fixed reader's faces
// give theirs.
void fillTriangle(const float (&corners)[4][3], int triangle, float* out) {
  for (const std::size_t c : kTriangleCorners[triangle]) {
    *out++ = corners[c][0];
    *out++ = corners[c][1];
    *out++ = corners[c][2];
  }
}

// The later parts of a drawing read on several threads start at a face.
bool isFace(std::string_view name) { return name == "3DFACE"; }

// Reads the group pairs of a drawing into entities and gives each, once read, to the layer
// table, the block table or the mesh builders; counts what it holds toward the triangle limit.
class AnyLayoutReader final : public FaceSink {
 public:
  AnyLayoutReader(std::unique_ptr<ByteSource> source, TrianglesByColor& faces,
                  std::vector<std::int64_t> splitsFrom, std::int64_t takeOverFrom = -1)
      : pairs_(std::move(source)),
        faces_(faces),
        precision_(faces.origin.relative ? CornerPrecision::Double : CornerPrecision::Single),
        blocks_(layers_),
        splitsFrom_(std::move(splitsFrom)),
        takeOverFrom_(takeOverFrom) {}

  AnyLayoutResult read();

  // A face of the block being defined, or else placed in the drawing unless its layer hides it.
  bool addFace(const double (&corners)[4][3], std::int32_t colorRule, std::int32_t layer) override;

 private:
  bool fail(Failure failure, std::int32_t number, std::int32_t line, std::int64_t offset) {
    if (result_.failure == Failure::None) {
      result_.failure = failure;
      result_.number = number;
      result_.line = line;
      result_.byteOffset = pairs_.binary() ? offset : -1;
    }
    return false;
  }
  bool failHere(Failure failure) { return fail(failure, 0, pairs_.count(), pairs_.pairOffset()); }
  // Counts `triangles` more toward the limit of what the reader holds: the triangles placed,
  // the triangles of block definitions and the records of the mesh being read.
  bool reserve(std::uint64_t triangles, std::int32_t line, std::int64_t offset) {
    if (triangles > static_cast<std::uint64_t>(kMaxDrawingTriangles - held_)) {
      return fail(Failure::TooManyTriangles, static_cast<std::int32_t>(kMaxDrawingTriangles), line,
                  offset);
    }
    held_ += static_cast<std::int64_t>(triangles);
    return true;
  }
  bool reserveHere(std::uint64_t triangles) {
    return reserve(triangles, pairs_.count(), pairs_.pairOffset());
  }
  // Mesh records no longer held.
  void release(std::size_t records) { held_ -= static_cast<std::int64_t>(records); }

  // How a run of readPairs() ended.
  enum class Stop {
    End,       // the drawing ended or failed
    SplitDue,  // the entities began, where a drawing is split into parts
    AtSplit,   // the entity that starts at or after stopAt_ is due, the one before finished
  };
  Stop readPairs();
  // Starts the entity whose code-0 pair was read; true when it ends the drawing.
  bool startDueEntity() {
    startEntity(entity_);
    return entity_.kind == EntityKind::End;
  }
  bool splitDue() const {
    return inEntities_ && (!faces_.origin.relative || faces_.origin.anchored);
  }
  // A part of the drawing read by a reader of its own, to be joined where this reader arrives
  // at its start.
  struct LaterPart {
    std::unique_ptr<TrianglesByColor> faces;
    std::unique_ptr<AnyLayoutReader> reader;
    std::int64_t start = -1;
    std::int64_t descriptions = 0;  // this reader's layer descriptions when the part began
  };
  // The part from the first face at or after byte `from`, ready to be read; none where that
  // face does not lie after byte `after` or the drawing cannot be read again.
  std::unique_ptr<LaterPart> laterPartFrom(std::int64_t from, std::int64_t after);
  // The later parts of the rest of the drawing, in drawing order, each to be read on a thread
  // of its own: from the first faces at or after the bytes the caller named, or else chosen
  // for the threads there are.
  std::vector<std::unique_ptr<LaterPart>> laterParts(const std::optional<SourceStamp>& stamp);
  // The rest of the drawing, read in parts on several threads where it can be.
  Stop readInParts();
  // Once this reader has come to the first later part while the last is still being read: the
  // back half of what that has left, read here as a part of its own, where the last part is
  // told to stop.
  std::unique_ptr<LaterPart> takeOver(LaterPart& later, const std::optional<SourceStamp>& stamp);
  // Reads the later part, as the reader of its own, from the code-0 pair it stands at.
  void readLaterPart();
  // Takes the later part `later` read from where this reader stopped; false, with nothing
  // taken, where reading on alone would end otherwise.
  bool join(AnyLayoutReader& later, std::unique_ptr<TrianglesByColor> laterFaces,
            std::int64_t laterStart, std::int64_t descriptions,
            const std::optional<SourceStamp>& stamp);

  void startEntity(Entity& e);
  bool takePair(Entity& e);
  bool finishEntity(Entity& e);
  bool addInsert(const Entity& e);
  // Places a top-level insert, or keeps it for the end of the drawing when a block it needs is
  // not defined yet (`atEnd`: such a block is an error).
  bool placeTopInsert(const InsertRecord& insert, bool atEnd);
  bool finishPolylineMesh();
  bool finishMeshEntity(const Entity& e);
  void finishDrawing();
  // Notes an entity of paper space that holds faces.
  void noteInPaperSpace(const Entity& e);

  GroupPairReader pairs_;
  TrianglesByColor& faces_;
  CornerPrecision precision_;
  AnyLayoutResult result_;
  LayerTable layers_;
  BlockTable blocks_;
  std::vector<InsertRecord> deferred_;  // top-level inserts of blocks not yet defined
  std::int64_t held_ = 0;               // counted toward kMaxDrawingTriangles
  DrawingContents& contents_ = result_.contents;
  PolylineMeshBuilder polylineMesh_;
  MeshEntityBuilder meshEntity_;
  Entity entity_;  // the entity being read

  // Reading in parts.
  std::vector<std::int64_t> splitsFrom_;  // where the later parts start, when not empty
  bool splitWanted_ = true;               // until the entities begin and the split is tried
  bool inEntities_ = false;               // in the ENTITIES section
  std::int64_t stopAt_ = -1;              // where readPairs() stops, when not negative
  std::int64_t takeOverFrom_;             // where a part taken over starts, when not negative
  // As the later part: where it stops, its lines up to there, and whether it failed.
  std::int64_t partEnd_ = -1;
  std::int32_t partLines_ = 0;
  bool partFailed_ = false;
  // As the later part, read on another thread: how far it has read, the entity at or after
  // which it is to stop, and whether it is done.
  std::atomic<std::int64_t> partProgress_{0};
  std::atomic<std::int64_t> partStop_{std::numeric_limits<std::int64_t>::max()};
  std::atomic<bool> partDone_{false};
};

// The entity types that the later part of a drawing reads on its own: faces, and the entities
// that only count (lines, circles, texts and the like).
bool readAlone(EntityKind kind, std::string_view name) {
  return kind == EntityKind::Face || (kind == EntityKind::Other && trimmedName(name) != "SECTION");
}

bool AnyLayoutReader::addFace(const double (&read)[4][3], std::int32_t colorRule,
                              std::int32_t layer) {
  contents_.facesMet = true;
  // A block's faces are kept in its own coordinates, and placed relative to the origin.
  const bool defining = blocks_.defining();
  if (!defining && layers_.hidden(layer)) {
    contents_.leftOut.onHiddenLayers = true;
    return true;
  }
  CornerOrigin& origin = faces_.origin;
  if (!defining) origin.anchor(read[0][0], read[0][1], read[0][2]);
  float corners[4][3];
  for (int c = 0; c < 4; ++c) {
    for (int a = 0; a < 3; ++a) {
      corners[c][a] = defining ? toFloat(read[c][a]) : origin.keep(read[c][a], a);
    }
  }
  const bool second = corners[3][0] != corners[2][0] || corners[3][1] != corners[2][1] ||
                      corners[3][2] != corners[2][2];
  const int triangles = second ? 2 : 1;
  if (defining) {
    if (!reserveHere(static_cast<std::uint64_t>(triangles))) return false;
    for (int t = 0; t < triangles; ++t)
      fillTriangle(corners, t, blocks_.addTriangle(colorRule, layer));
    return true;
  }
  if (!reserveHere(static_cast<std::uint64_t>(triangles))) return false;
  TriangleList& list =
      faces_.byColor[static_cast<std::size_t>(layers_.colorOf(colorRule, layer, kDefaultColor))];
  for (int t = 0; t < triangles; ++t) fillTriangle(corners, t, list.add());
  faces_.triangles += triangles;
  // Corners 0 to 2, and 3 where it makes a second triangle.
  faces_.addCorners(&corners[0][0], 2 + triangles);
  return true;
}

bool AnyLayoutReader::addInsert(const Entity& e) {
  InsertRecord insert;
  insert.block = blocks_.idOf(e.name);
  insert.colorRule = e.colorRule();
  insert.layer = e.layer;
  insert.columns = e.flagsSet ? e.flags : 1;
  insert.rows = e.intSet[0] ? e.ints[0] : 1;
  // Arrays with no spacing would only repeat the same place.
  if (e.columnSpacing == 0 && insert.columns > 1) insert.columns = 1;
  if (e.rowSpacing == 0 && insert.rows > 1) insert.rows = 1;
  insert.line = e.line;
  insert.offset = e.offset;
  insert.placement = Placement::of({e.point,
                                    {e.scale[0], e.scale[1], e.scale[2]},
                                    e.rotation,
                                    e.columnSpacing,
                                    e.rowSpacing,
                                    e.extrusion});
  if (blocks_.defining()) {
    blocks_.addInsert(insert);
    return true;
  }
  return placeTopInsert(insert, false);
}

bool AnyLayoutReader::placeTopInsert(const InsertRecord& insert, bool atEnd) {
  const BlockCount count = blocks_.count(insert);
  switch (count.outcome) {
    case BlockCount::Outcome::RecursiveBlock:
      return fail(Failure::RecursiveBlock, 0, count.stoppedAt->line, count.stoppedAt->offset);
    case BlockCount::Outcome::UndefinedBlock:
      if (atEnd) {
        return fail(Failure::UnknownBlock, 0, count.stoppedAt->line, count.stoppedAt->offset);
      }
      deferred_.push_back(insert);
      return true;
    case BlockCount::Outcome::Counted:
      break;
  }
  const std::uint64_t expanded = blocks_.expandedSize(insert.block);
  if (expanded == 0) return true;
  if (layers_.frozen(insert.layer)) {
    contents_.leftOut.onHiddenLayers = true;
    return true;
  }
  if (!reserve(saturatingProduct(expanded, insert.copies()), insert.line, insert.offset)) {
    return false;
  }
  const std::int64_t before = faces_.triangles;
  blocks_.placeCopies(insert, layers_.colorOf(insert.colorRule, insert.layer, kDefaultColor),
                      faces_);
  // A block with faces that placed none: they lie on layers that are off or frozen.
  if (faces_.triangles == before && insert.copies() > 0) contents_.leftOut.onHiddenLayers = true;
  return true;
}

bool AnyLayoutReader::finishPolylineMesh() {
  const std::size_t records = polylineMesh_.records();
  const bool ok = polylineMesh_.finish(*this);
  release(records);
  return ok;
}

bool AnyLayoutReader::finishMeshEntity(const Entity& e) {
  contents_.facesMet = true;
  const std::size_t records = meshEntity_.records();
  const bool ok = meshEntity_.finish(e, *this);
  release(records);
  return ok;
}

bool AnyLayoutReader::finishEntity(Entity& e) {
  if (polylineMesh_.open() && e.kind != EntityKind::Vertex && !finishPolylineMesh()) {
    return false;
  }
  if (e.paperSpace) {
    noteInPaperSpace(e);
    return true;
  }
  switch (e.kind) {
    case EntityKind::Face:
      if (!e.fourthSet) {
        for (int a = 0; a < 3; ++a) e.corners[3][a] = e.corners[2][a];
      }
      return addFace(e.corners, e.colorRule(), e.layer);
    case EntityKind::Insert:
      return addInsert(e);
    case EntityKind::Polyline:
      if (PolylineMeshBuilder::isMesh(e)) {
        polylineMesh_.start(e);
        contents_.facesMet = true;
      }
      return true;
    case EntityKind::Vertex:
      if (!polylineMesh_.open()) return true;
      if (!reserveHere(1)) return false;
      polylineMesh_.addVertex(e);
      return true;
    case EntityKind::Block:
      blocks_.beginDefinition(e.name, e.point);
      return true;
    case EntityKind::EndBlock:
      blocks_.endDefinition();
      return true;
    case EntityKind::Mesh:
      return finishMeshEntity(e);
    case EntityKind::Layer:
      layers_.describe(e.name, e.colorSet ? e.color : kDefaultColor, e.flags);
      return true;
    default:
      return true;
  }
}

void AnyLayoutReader::noteInPaperSpace(const Entity& e) {
  // The blocks that inserts of paper space place are no more placed in model space than blocks
  // that nothing places.
  if (e.kind == EntityKind::Face || e.kind == EntityKind::Mesh ||
      (e.kind == EntityKind::Polyline && PolylineMeshBuilder::isMesh(e))) {
    contents_.facesMet = true;
    contents_.leftOut.inPaperSpace = true;
  }
}

void AnyLayoutReader::startEntity(Entity& e) {
  // What a MESH left unplaced (in paper space, or in a block passed over) is dropped.
  release(meshEntity_.records());
  meshEntity_.clear();
  contents_.entityStarts(pairs_.text());
  e.reset(kindOf(pairs_.text()));
  if (e.kind == EntityKind::Mesh) meshEntity_.start();
  e.line = pairs_.count();
  e.offset = pairs_.pairOffset();
  // The usual face is read at once, its corners with it.
  if (e.kind == EntityKind::Face) takeFaceRun(pairs_, e, layers_, precision_);
}

bool AnyLayoutReader::takePair(Entity& e) {
  if (contents_.awaitingSectionName() && pairs_.code() == 2) {
    contents_.sectionNamed(pairs_.text());
    inEntities_ = pairs_.text() == "ENTITIES";
  }
  if (e.kind == EntityKind::Mesh && !isCommonCode(pairs_.code())) {
    return !meshEntity_.take(pairs_, precision_) || reserveHere(1);
  }
  takeValue(pairs_, e, layers_, precision_);
  return true;
}

void AnyLayoutReader::finishDrawing() {
  // A mesh whose SEQEND the drawing lacks ends with the drawing.
  if (result_ && polylineMesh_.open()) finishPolylineMesh();
  // Blocks defined after the inserts that place them: their faces follow the others.
  if (result_) {
    const std::vector<InsertRecord> deferred = std::move(deferred_);
    for (const InsertRecord& insert : deferred) {
      if (!placeTopInsert(insert, true)) break;
    }
  }
  if (result_ && faces_.triangles == 0) {
    contents_.leftOut.inUnplacedBlocks = blocks_.unplacedTriangles() > 0;
    contents_.leftOut.edgeRecords = polylineMesh_.edgesMet();
    failHere(Failure::NoFaces);
  }
}

AnyLayoutReader::Stop AnyLayoutReader::readPairs() {
  for (;;) {
    const GroupPairReader::Step step = pairs_.next();
    if (step == GroupPairReader::Step::BadCode) {
      failHere(Failure::BadGroupCode);
      return Stop::End;
    }
    if (step == GroupPairReader::Step::Cut) {
      failHere(Failure::CutPair);
      return Stop::End;
    }
    const bool atEnd = step == GroupPairReader::Step::End;
    if (atEnd || pairs_.code() == 0) {
      // The definition of a block that is passed over is read and dropped.
      if (blocks_.passingOver() && entity_.kind != EntityKind::EndBlock) {
        entity_.kind = EntityKind::Other;
      }
      if (!finishEntity(entity_) || atEnd) return Stop::End;
      if (stopAt_ >= 0 && pairs_.pairOffset() >= stopAt_) return Stop::AtSplit;
      if (splitWanted_ && splitDue()) return Stop::SplitDue;
      if (startDueEntity()) return Stop::End;
      continue;
    }
    if (!takePair(entity_)) return Stop::End;
    if (entity_.kind == EntityKind::Face) takeCornerRun(pairs_, entity_, precision_);
  }
}

void AnyLayoutReader::readLaterPart() {
  for (;;) {
    // The end of the drawing, and its troubles, are left to the whole reading: it reads on
    // from the start of the later part.
    if (pairs_.next() != GroupPairReader::Step::Pair) {
      partFailed_ = true;
      return;
    }
    if (pairs_.code() == 0) {
      if (!finishEntity(entity_)) {
        partFailed_ = true;
        return;
      }
      // Everything before this pair is read.
      partEnd_ = pairs_.pairOffset();
      partLines_ = pairs_.count() - 2;
      partProgress_.store(partEnd_, std::memory_order_relaxed);
      if (partEnd_ >= partStop_.load(std::memory_order_relaxed)) return;
      if (!readAlone(kindOf(pairs_.text()), pairs_.text())) return;
      startEntity(entity_);
      continue;
    }
    if (!takePair(entity_)) {
      partFailed_ = true;
      return;
    }
    if (entity_.kind == EntityKind::Face) takeCornerRun(pairs_, entity_, precision_);
  }
}

std::unique_ptr<AnyLayoutReader::LaterPart> AnyLayoutReader::laterPartFrom(std::int64_t from,
                                                                           std::int64_t after) {
  std::unique_ptr<ByteSource> source = pairs_.reopen();
  if (source == nullptr) return nullptr;
  const std::int64_t start = splitPoint(*source, from, isFace);
  if (start < 0 || start <= after) return nullptr;
  source->rewind();
  auto part = std::make_unique<LaterPart>();
  part->faces = std::make_unique<TrianglesByColor>();
  part->faces->origin = faces_.origin;
  part->reader = std::make_unique<AnyLayoutReader>(std::move(source), *part->faces,
                                                   std::vector<std::int64_t>());
  if (!part->reader->pairs_.seekText(start, 0)) return nullptr;
  part->reader->layers_ = layers_;
  part->reader->partEnd_ = start;
  part->start = start;
  part->descriptions = layers_.descriptions();
  return part;
}

std::unique_ptr<AnyLayoutReader::LaterPart> AnyLayoutReader::takeOver(
    LaterPart& later, const std::optional<SourceStamp>& stamp) {
  AnyLayoutReader& reader = *later.reader;
  const std::int64_t progress =
      std::max(later.start, reader.partProgress_.load(std::memory_order_relaxed));
  std::int64_t from = takeOverFrom_;
  if (from < 0) {
    if (reader.partDone_.load(std::memory_order_acquire) || !stamp) return nullptr;
    const std::int64_t left = stamp->size - progress;
    if (left < kLeastLaterPartBytes) return nullptr;
    from = progress + left / 2;
  }
  std::unique_ptr<LaterPart> part = laterPartFrom(from, progress);
  if (part != nullptr) reader.partStop_.store(part->start, std::memory_order_relaxed);
  return part;
}

std::vector<std::unique_ptr<AnyLayoutReader::LaterPart>> AnyLayoutReader::laterParts(
    const std::optional<SourceStamp>& stamp) {
  std::vector<std::int64_t> from = splitsFrom_;
  const std::int64_t begin = pairs_.pairOffset();
  if (from.empty() && stamp) {
    // A part for each further thread, as long as each gets enough bytes to pay for it.
    const std::int64_t rest = stamp->size - begin;
    const std::int64_t parts =
        rest < kLeastLaterPartBytes
            ? 1
            : std::min<std::int64_t>(partThreads(),
                                     std::max<std::int64_t>(2, rest / kLeastLaterPartBytes));
    for (std::int64_t part = 1; part < parts; ++part) {
      from.push_back(splitSearchFrom(begin, rest, part, parts));
    }
  }
  std::vector<std::unique_ptr<LaterPart>> parts;
  for (const std::int64_t at : from) {
    std::unique_ptr<LaterPart> part =
        laterPartFrom(at, parts.empty() ? begin : parts.back()->start);
    if (part != nullptr) parts.push_back(std::move(part));
  }
  // Each stops where the next starts.
  for (std::size_t p = 1; p < parts.size(); ++p) {
    parts[p - 1]->reader->partStop_.store(parts[p]->start, std::memory_order_relaxed);
  }
  return parts;
}

AnyLayoutReader::Stop AnyLayoutReader::readInParts() {
  splitWanted_ = false;
  const std::optional<SourceStamp> stamp = pairs_.stamp();
  // The later parts in drawing order, then the one this reader may take over from the last.
  std::vector<std::unique_ptr<LaterPart>> parts = laterParts(stamp);
  if (parts.empty()) return startDueEntity() ? Stop::End : readPairs();

  Stop stop = Stop::End;
  std::unique_ptr<LaterPart> takenOver;
  stopAt_ = parts[0]->start;
  inParallel(
      parts.size(),
      [&parts](std::size_t p) {
        parts[p]->reader->readLaterPart();
        parts[p]->reader->partDone_.store(true, std::memory_order_release);
      },
      [&] {
        stop = startDueEntity() ? Stop::End : readPairs();
        if (stop != Stop::AtSplit) return;
        takenOver = takeOver(*parts.back(), stamp);
        if (takenOver != nullptr) takenOver->reader->readLaterPart();
      },
      // The progress of the parts is told from here, where the drawing was opened.
      [this] { pairs_.tellProgress(); }, kProgressEvery);
  pairs_.tellProgress();
  if (takenOver != nullptr) parts.push_back(std::move(takenOver));
  for (std::unique_ptr<LaterPart>& part : parts) {
    // After the part before, the entities up to this one, should that have stopped short of it.
    if (part != parts[0]) {
      stopAt_ = part->start;
      stop = readPairs();
    }
    stopAt_ = -1;
    if (stop != Stop::AtSplit) return stop;
    if (!join(*part->reader, std::move(part->faces), part->start, part->descriptions, stamp)) {
      return startDueEntity() ? Stop::End : readPairs();
    }
  }
  return readPairs();
}

bool AnyLayoutReader::join(AnyLayoutReader& later, std::unique_ptr<TrianglesByColor> laterFaces,
                           std::int64_t laterStart, std::int64_t descriptions,
                           const std::optional<SourceStamp>& stamp) {
  // The later part read its entities as this reader would have, in model space and in a
  // section of content, with the same layers, from the same bytes, within the limit.
  if (later.partFailed_ || pairs_.pairOffset() != laterStart || polylineMesh_.open() ||
      blocks_.defining() || blocks_.passingOver() || !contents_.inContent() ||
      contents_.awaitingSectionName() || layers_.descriptions() != descriptions ||
      pairs_.stamp() != stamp) {
    return false;
  }
  // What the MESH before held is let go, as starting the next entity would.
  const std::int64_t meshRecords = static_cast<std::int64_t>(meshEntity_.records());
  if (later.held_ > kMaxDrawingTriangles - (held_ - meshRecords)) return false;
  const std::int64_t lines = std::int64_t{pairs_.count()} - 2 + later.partLines_;
  if (!pairs_.seekText(later.partEnd_, static_cast<std::int32_t>(std::min<std::int64_t>(
                                           lines, std::numeric_limits<std::int32_t>::max())))) {
    return false;
  }
  release(meshEntity_.records());
  meshEntity_.clear();
  held_ += later.held_;
  faces_.append(std::move(laterFaces));
  contents_.append(later.contents_);
  // The entity the later part stopped at is read next; nothing is left to finish before it.
  entity_.reset(EntityKind::Other);
  return true;
}

AnyLayoutResult AnyLayoutReader::read() {
  Stop stop = readPairs();
  if (stop == Stop::SplitDue) readInParts();
  finishDrawing();
  result_.count = pairs_.count();
  return result_;
}

}  // namespace

AnyLayoutResult readAnyLayout(std::unique_ptr<ByteSource> source, TrianglesByColor& faces,
                              const std::vector<std::int64_t>& splitsFrom,
                              std::int64_t takeOverFrom) {
  AnyLayoutReader reader(std::move(source), faces, splitsFrom, takeOverFrom);
  return reader.read();
}

}  // namespace facetor
