#include "dxf/any_layout_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dxf/group_pairs.h"

namespace facetor {
namespace {

constexpr std::int32_t kByBlock = 0;
constexpr std::int32_t kByLayer = 256;
constexpr std::int32_t kDefaultColor = 7;
// Expansion counts stop growing here, far beyond the limit and far below overflow.
constexpr std::uint64_t kCountCap = std::uint64_t{1} << 40;

enum class Kind {
  Other,
  Face,
  Insert,
  Polyline,
  Vertex,
  Seqend,
  Mesh,
  Block,
  EndBlock,
  Layer,
  End
};

Kind kindOf(std::string_view name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  if (name == "3DFACE") return Kind::Face;
  if (name == "INSERT") return Kind::Insert;
  if (name == "POLYLINE") return Kind::Polyline;
  if (name == "VERTEX") return Kind::Vertex;
  if (name == "SEQEND") return Kind::Seqend;
  if (name == "MESH") return Kind::Mesh;
  if (name == "BLOCK") return Kind::Block;
  // The end of a section closes a block definition that lacks its ENDBLK.
  if (name == "ENDBLK" || name == "ENDSEC") return Kind::EndBlock;
  if (name == "LAYER") return Kind::Layer;
  if (name == "EOF") return Kind::End;
  return Kind::Other;
}

// Names of layers and blocks compare without regard to ASCII case, and are looked up by the
// text read without a copy.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(upper(c))) * 1099511628211u;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
  }
};

struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
  }
};

using NameMap = std::unordered_map<std::string, std::int32_t, NameHash, NameEqual>;

float toFloat(double value) {
  if (std::isnan(value)) return 0.0f;
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -kMax, kMax));
}

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kCountCap / a) return kCountCap;
  return std::min(a * b, kCountCap);
}

struct Vec {
  double x = 0, y = 0, z = 0;
};

Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec normalized(const Vec& v) {
  double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 1};
  return {v.x / length, v.y / length, v.z / length};
}

// p -> m p + t, column by column: m[0] is the image of the x axis.
struct Affine {
  Vec m[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec t;

  Vec direction(const Vec& p) const {
    return {m[0].x * p.x + m[1].x * p.y + m[2].x * p.z, m[0].y * p.x + m[1].y * p.y + m[2].y * p.z,
            m[0].z * p.x + m[1].z * p.y + m[2].z * p.z};
  }
  Vec point(const Vec& p) const {
    Vec d = direction(p);
    return {d.x + t.x, d.y + t.y, d.z + t.z};
  }
  // This transform after `inner`.
  Affine after(const Affine& inner) const {
    Affine out;
    for (int i = 0; i < 3; ++i) out.m[i] = direction(inner.m[i]);
    out.t = point(inner.t);
    return out;
  }
};

struct Layer {
  std::int32_t color = kDefaultColor;
  bool off = false;     // its faces are left out
  bool frozen = false;  // its faces and the blocks placed on it are left out
};

// A block reference: where the block goes and how often.
struct InsertRecord {
  std::int32_t block = 0;
  std::int32_t colorRule = kByLayer;
  std::int32_t layer = 0;
  Vec axes[3];     // the block's axes: extrusion system, rotation and scale
  Vec origin;      // the insertion point in world coordinates
  Vec columnStep;  // between array columns and rows, in world coordinates
  Vec rowStep;
  std::int32_t columns = 1;
  std::int32_t rows = 1;
  std::int32_t line = 0;
  std::int64_t offset = -1;

  std::uint64_t copies() const {
    return static_cast<std::uint64_t>(std::max(columns, 0)) *
           static_cast<std::uint64_t>(std::max(rows, 0));
  }

  // Where the copy in `row` and `column` puts a block whose base point is `base`.
  Affine placement(const Vec& base, std::int32_t row, std::int32_t column) const {
    Affine place;
    place.m[0] = axes[0];
    place.m[1] = axes[1];
    place.m[2] = axes[2];
    const Vec b = place.direction(base);
    place.t = {origin.x + column * columnStep.x + row * rowStep.x - b.x,
               origin.y + column * columnStep.y + row * rowStep.y - b.y,
               origin.z + column * columnStep.z + row * rowStep.z - b.z};
    return place;
  }
};

// A part of a block's content: a run of its triangles sharing color and layer, or an insert.
struct BlockItem {
  bool isInsert = false;
  std::int32_t insert = 0;
  std::int64_t first = 0;
  std::int64_t count = 0;
  std::int32_t colorRule = kByLayer;
  std::int32_t layer = 0;
};

struct Block {
  enum class State { Unvisited, Visiting, Counted };
  bool defined = false;
  Vec base;
  TriangleList triangles;
  std::vector<BlockItem> items;
  std::uint64_t ownTriangles = 0;
  State state = State::Unvisited;
  // Triangles of one placement, nested blocks included, and one more for every insert met on
  // the way, so that walking inserts of empty or hidden blocks counts toward the limit too.
  std::uint64_t expanded = 0;
};

// The values of the entity being read, as far as they matter.
struct Entity {
  Kind kind = Kind::Other;
  std::int32_t line = 0;
  std::int64_t offset = -1;
  std::string name;
  std::int32_t layer = 0;
  bool colorSet = false;
  std::int32_t color = kByLayer;
  bool paperSpace = false;
  std::int32_t flags = 0;  // 70
  bool flagsSet = false;
  std::int32_t ints[4] = {};  // 71 to 74
  bool intSet[4] = {};
  float corners[4][3] = {};
  bool fourthSet = false;
  Vec point;
  double scale[3] = {1, 1, 1};
  double rotation = 0;
  double columnSpacing = 0;
  double rowSpacing = 0;
  Vec extrusion{0, 0, 1};

  void reset(Kind k) {
    *this = Entity();
    kind = k;
  }
};

struct MeshVertex {
  float p[3];
};

struct MeshFace {
  std::int32_t index[4];
  std::int32_t colorRule;
  std::int32_t layer;
};

class AnyLayoutReader {
 public:
  AnyLayoutReader(std::unique_ptr<ByteSource> source, TrianglesByColor& faces)
      : pairs_(std::move(source)), faces_(faces) {
    layerIds_.emplace("0", 0);
    layers_.emplace_back();
  }

  AnyLayoutResult read();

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
  // Counts `triangles` more toward the limit of what the reader keeps: the triangles placed, the
  // triangles of block definitions and the records of the mesh being read.
  bool reserve(std::uint64_t triangles, std::int32_t line, std::int64_t offset) {
    if (triangles > static_cast<std::uint64_t>(kMaxDrawingTriangles - stored_)) {
      return fail(Failure::TooManyTriangles, static_cast<std::int32_t>(kMaxDrawingTriangles), line,
                  offset);
    }
    stored_ += static_cast<std::int64_t>(triangles);
    return true;
  }
  bool reserveHere(std::uint64_t triangles) {
    return reserve(triangles, pairs_.count(), pairs_.pairOffset());
  }
  bool failHere(Failure failure) { return fail(failure, 0, pairs_.count(), pairs_.pairOffset()); }

  bool takeValue(Entity& e);
  bool takeMeshValue(std::int32_t code);
  bool finishSolidMesh(const Entity& e);
  bool finishEntity(Entity& e);
  std::int32_t layerId(std::string_view name);
  std::int32_t blockId(std::string_view name);
  bool layerHidden(std::int32_t layer) const {
    const Layer& l = layers_[static_cast<std::size_t>(layer)];
    return l.off || l.frozen;
  }
  // A block placed on a layer that is off still shows its faces on other layers; a frozen
  // layer hides the whole placement, as CAD programs do.
  bool layerFrozen(std::int32_t layer) const {
    return layers_[static_cast<std::size_t>(layer)].frozen;
  }
  std::int32_t resolveColor(std::int32_t rule, std::int32_t layer, std::int32_t blockColor) const;

  bool addFace(const float (&corners)[4][3], std::int32_t colorRule, std::int32_t layer);
  bool addInsert(const Entity& e);
  bool finishMesh();
  // Places a top-level insert, or keeps it for the end of the drawing when a block it needs is
  // not defined yet (`atEnd`: such a block is an error).
  bool placeTopInsert(const InsertRecord& insert, bool atEnd);
  // 1: counted, 0: a block is not defined yet, -1: failed.
  int countBlock(std::int32_t root);
  void expand(std::int32_t root, const Affine& place, std::int32_t blockColor, std::int32_t layer);
  void keep(const float* corners, const Affine& place, std::int32_t color);

  GroupPairReader pairs_;
  TrianglesByColor& faces_;
  AnyLayoutResult result_;
  NameMap layerIds_;
  std::vector<Layer> layers_;
  NameMap blockIds_;
  std::vector<Block> blocks_;
  std::vector<InsertRecord> inserts_;
  std::int32_t currentBlock_ = -1;         // the block being defined
  std::vector<InsertRecord> deferred_;     // top-level inserts of blocks not yet defined
  std::int64_t stored_ = 0;                // counted toward the limit
  const InsertRecord* missing_ = nullptr;  // the insert of a block not yet defined
  bool faceSeen_ = false;

  // The mesh being read: its POLYLINE, then its vertices and face records.
  bool inMesh_ = false;
  Entity mesh_;
  std::vector<MeshVertex> meshVertices_;
  std::vector<MeshFace> meshFaces_;

  // The MESH entity being read: its level-0 vertices, then its face list (for each face the
  // number of its vertices and their indices).
  enum class MeshPart { Before, Vertices, Faces, After };
  MeshPart meshPart_ = MeshPart::Before;
  std::int64_t faceValuesLeft_ = 0;
  std::vector<MeshVertex> solidVertices_;
  std::vector<std::int32_t> solidFaceList_;
};

std::int32_t AnyLayoutReader::layerId(std::string_view name) {
  auto found = layerIds_.find(name);
  if (found != layerIds_.end()) return found->second;
  const auto id = static_cast<std::int32_t>(layers_.size());
  layerIds_.emplace(std::string(name), id);
  layers_.emplace_back();
  return id;
}

std::int32_t AnyLayoutReader::blockId(std::string_view name) {
  auto found = blockIds_.find(name);
  if (found != blockIds_.end()) return found->second;
  const auto id = static_cast<std::int32_t>(blocks_.size());
  blockIds_.emplace(std::string(name), id);
  blocks_.emplace_back();
  return id;
}

std::int32_t AnyLayoutReader::resolveColor(std::int32_t rule, std::int32_t layer,
                                           std::int32_t blockColor) const {
  if (rule >= 1 && rule <= 255) return rule;
  if (rule == kByBlock) return blockColor;
  return layers_[static_cast<std::size_t>(layer)].color;
}

bool AnyLayoutReader::takeMeshValue(std::int32_t code) {
  switch (code) {
    case 92:
      if (meshPart_ == MeshPart::Before) meshPart_ = MeshPart::Vertices;
      return true;
    case 10:
    case 20:
    case 30: {
      if (meshPart_ != MeshPart::Vertices) return true;
      if (code == 10) {
        if (!reserveHere(1)) return false;
        solidVertices_.push_back({{0, 0, 0}});
      }
      if (!solidVertices_.empty()) pairs_.real(solidVertices_.back().p[code / 10 - 1]);
      return true;
    }
    case 93: {
      std::int32_t size = 0;
      if (meshPart_ != MeshPart::Vertices && meshPart_ != MeshPart::Before) return true;
      meshPart_ = MeshPart::Faces;
      faceValuesLeft_ = pairs_.integer(size) ? std::max(size, 0) : 0;
      return true;
    }
    case 90: {
      if (meshPart_ != MeshPart::Faces) return true;
      if (faceValuesLeft_ == 0) {
        meshPart_ = MeshPart::After;
        return true;
      }
      --faceValuesLeft_;
      std::int32_t value = 0;
      pairs_.integer(value);
      if (!reserveHere(1)) return false;
      solidFaceList_.push_back(value);
      return true;
    }
    default:
      if (meshPart_ == MeshPart::Faces && code != 90) meshPart_ = MeshPart::After;
      return true;
  }
}

bool AnyLayoutReader::takeValue(Entity& e) {
  const std::int32_t code = pairs_.code();
  if (e.kind == Kind::Mesh && code != 8 && code != 62 && code != 67) return takeMeshValue(code);
  const bool geometry = e.kind == Kind::Face || e.kind == Kind::Vertex;
  const bool placement = e.kind == Kind::Insert || e.kind == Kind::Block;
  switch (code) {
    case 2:
      if (placement || e.kind == Kind::Layer) e.name = pairs_.text();
      return true;
    case 8:
      if (e.kind != Kind::Other && e.kind != Kind::Layer) e.layer = layerId(pairs_.text());
      return true;
    case 62:
      e.colorSet = pairs_.integer(e.color);
      return true;
    case 67: {
      std::int32_t space = 0;
      e.paperSpace = pairs_.integer(space) && space == 1;
      return true;
    }
    case 70:
      e.flagsSet = pairs_.integer(e.flags);
      return true;
    case 71:
    case 72:
    case 73:
    case 74: {
      auto i = static_cast<std::size_t>(code - 71);
      e.intSet[i] = pairs_.integer(e.ints[i]);
      return true;
    }
    case 10:
    case 11:
    case 12:
    case 13:
    case 20:
    case 21:
    case 22:
    case 23:
    case 30:
    case 31:
    case 32:
    case 33: {
      auto corner = static_cast<std::size_t>(code % 10);
      auto axis = static_cast<std::size_t>(code / 10 - 1);
      if (geometry) {
        pairs_.real(e.corners[corner][axis]);
        if (corner == 3) e.fourthSet = true;
      } else if (placement && corner == 0) {
        double* point[3] = {&e.point.x, &e.point.y, &e.point.z};
        pairs_.real(*point[axis]);
      }
      return true;
    }
    case 41:
    case 42:
    case 43:
      if (e.kind == Kind::Insert) pairs_.real(e.scale[code - 41]);
      return true;
    case 44:
      if (e.kind == Kind::Insert) pairs_.real(e.columnSpacing);
      return true;
    case 45:
      if (e.kind == Kind::Insert) pairs_.real(e.rowSpacing);
      return true;
    case 50:
      if (e.kind == Kind::Insert) pairs_.real(e.rotation);
      return true;
    case 210:
      if (e.kind == Kind::Insert) pairs_.real(e.extrusion.x);
      return true;
    case 220:
      if (e.kind == Kind::Insert) pairs_.real(e.extrusion.y);
      return true;
    case 230:
      if (e.kind == Kind::Insert) pairs_.real(e.extrusion.z);
      return true;
    default:
      return true;
  }
}

bool AnyLayoutReader::addFace(const float (&corners)[4][3], std::int32_t colorRule,
                              std::int32_t layer) {
  faceSeen_ = true;
  const bool second = corners[3][0] != corners[2][0] || corners[3][1] != corners[2][1] ||
                      corners[3][2] != corners[2][2];
  static constexpr int kOrder[2][3] = {{0, 1, 2}, {2, 3, 0}};
  const int triangles = second ? 2 : 1;
  auto fill = [&](float* out, int triangle) {
    for (int i = 0; i < 3; ++i) {
      const float* c = corners[kOrder[triangle][i]];
      out[3 * i] = c[0];
      out[3 * i + 1] = c[1];
      out[3 * i + 2] = c[2];
    }
  };
  if (currentBlock_ >= 0) {
    Block& block = blocks_[static_cast<std::size_t>(currentBlock_)];
    if (block.items.empty() || block.items.back().isInsert ||
        block.items.back().colorRule != colorRule || block.items.back().layer != layer) {
      BlockItem run;
      run.first = block.triangles.size();
      run.colorRule = colorRule;
      run.layer = layer;
      block.items.push_back(run);
    }
    if (!reserveHere(static_cast<std::uint64_t>(triangles))) return false;
    for (int t = 0; t < triangles; ++t) fill(block.triangles.add(), t);
    block.items.back().count += triangles;
    block.ownTriangles += static_cast<std::uint64_t>(triangles);
    return true;
  }
  if (layerHidden(layer)) return true;
  if (!reserveHere(static_cast<std::uint64_t>(triangles))) return false;
  TriangleList& list =
      faces_.byColor[static_cast<std::size_t>(resolveColor(colorRule, layer, kDefaultColor))];
  for (int t = 0; t < triangles; ++t) fill(list.add(), t);
  faces_.triangles += triangles;
  return true;
}

bool AnyLayoutReader::addInsert(const Entity& e) {
  InsertRecord insert;
  insert.block = blockId(e.name);
  insert.colorRule = e.colorSet ? e.color : kByLayer;
  insert.layer = e.layer;
  insert.columns = e.flagsSet ? e.flags : 1;
  insert.rows = e.intSet[0] ? e.ints[0] : 1;
  // Arrays with no spacing would only repeat the same place.
  if (e.columnSpacing == 0 && insert.columns > 1) insert.columns = 1;
  if (e.rowSpacing == 0 && insert.rows > 1) insert.rows = 1;
  insert.line = e.line;
  insert.offset = e.offset;

  // The object coordinate system of the extrusion direction, by the arbitrary axis rule.
  const Vec az = normalized(e.extrusion);
  constexpr double kNearZ = 1.0 / 64.0;
  const Vec ax =
      normalized(std::abs(az.x) < kNearZ && std::abs(az.y) < kNearZ ? cross({0, 1, 0}, az)
                                                                    : cross({0, 0, 1}, az));
  const Vec ay = normalized(cross(az, ax));
  Affine ocs;
  ocs.m[0] = ax;
  ocs.m[1] = ay;
  ocs.m[2] = az;
  const double angle = e.rotation * (3.14159265358979323846 / 180.0);
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const Vec rotatedX = ocs.direction({c, s, 0});
  const Vec rotatedY = ocs.direction({-s, c, 0});
  auto scaled = [](const Vec& v, double f) { return Vec{v.x * f, v.y * f, v.z * f}; };
  insert.axes[0] = scaled(rotatedX, e.scale[0]);
  insert.axes[1] = scaled(rotatedY, e.scale[1]);
  insert.axes[2] = scaled(az, e.scale[2]);
  insert.origin = ocs.point(e.point);
  insert.columnStep = scaled(rotatedX, e.columnSpacing);
  insert.rowStep = scaled(rotatedY, e.rowSpacing);

  if (currentBlock_ >= 0) {
    BlockItem item;
    item.isInsert = true;
    item.insert = static_cast<std::int32_t>(inserts_.size());
    inserts_.push_back(insert);
    blocks_[static_cast<std::size_t>(currentBlock_)].items.push_back(item);
    return true;
  }
  return placeTopInsert(insert, false);
}

int AnyLayoutReader::countBlock(std::int32_t root) {
  struct Frame {
    std::int32_t block;
    std::size_t item;
    std::uint64_t sum;
  };
  auto blockAt = [&](std::int32_t id) -> Block& { return blocks_[static_cast<std::size_t>(id)]; };
  if (blockAt(root).state == Block::State::Counted) return 1;
  std::vector<Frame> stack;
  auto enter = [&](std::int32_t id) {
    blockAt(id).state = Block::State::Visiting;
    stack.push_back({id, 0, blockAt(id).ownTriangles});
  };
  auto leaveAll = [&] {
    for (const Frame& frame : stack) blockAt(frame.block).state = Block::State::Unvisited;
  };
  enter(root);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    Block& block = blockAt(frame.block);
    if (frame.item == block.items.size()) {
      block.expanded = frame.sum;
      block.state = Block::State::Counted;
      stack.pop_back();
      if (!stack.empty()) {
        Frame& parent = stack.back();
        const BlockItem& item = blockAt(parent.block).items[parent.item];
        const InsertRecord& insert = inserts_[static_cast<std::size_t>(item.insert)];
        parent.sum = std::min(parent.sum + 1 + saturatingProduct(block.expanded, insert.copies()),
                              kCountCap);
        ++parent.item;
      }
      continue;
    }
    const BlockItem& item = block.items[frame.item];
    if (!item.isInsert) {
      ++frame.item;
      continue;
    }
    const InsertRecord& insert = inserts_[static_cast<std::size_t>(item.insert)];
    Block& child = blockAt(insert.block);
    if (!child.defined) {
      missing_ = &insert;
      leaveAll();
      return 0;
    }
    switch (child.state) {
      case Block::State::Counted:
        frame.sum =
            std::min(frame.sum + 1 + saturatingProduct(child.expanded, insert.copies()), kCountCap);
        ++frame.item;
        break;
      case Block::State::Visiting:
        leaveAll();
        fail(Failure::RecursiveBlock, 0, insert.line, insert.offset);
        return -1;
      case Block::State::Unvisited:
        enter(insert.block);
        break;
    }
  }
  return 1;
}

bool AnyLayoutReader::placeTopInsert(const InsertRecord& insert, bool atEnd) {
  int counted = 0;
  missing_ = &insert;
  if (blocks_[static_cast<std::size_t>(insert.block)].defined) {
    counted = countBlock(insert.block);
  }
  if (counted < 0) return false;
  if (counted == 0) {
    if (atEnd) return fail(Failure::UnknownBlock, 0, missing_->line, missing_->offset);
    deferred_.push_back(insert);
    return true;
  }
  if (layerFrozen(insert.layer) || blocks_[static_cast<std::size_t>(insert.block)].expanded == 0) {
    return true;
  }
  const Block& block = blocks_[static_cast<std::size_t>(insert.block)];
  if (!reserve(saturatingProduct(block.expanded, insert.copies()), insert.line, insert.offset)) {
    return false;
  }
  const std::int32_t color = resolveColor(insert.colorRule, insert.layer, kDefaultColor);
  for (std::int32_t row = 0; row < insert.rows; ++row) {
    for (std::int32_t column = 0; column < insert.columns; ++column) {
      expand(insert.block, insert.placement(block.base, row, column), color, insert.layer);
    }
  }
  return true;
}

void AnyLayoutReader::keep(const float* corners, const Affine& place, std::int32_t color) {
  float* out = faces_.byColor[static_cast<std::size_t>(color)].add();
  for (int i = 0; i < 3; ++i) {
    Vec p = place.point({corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]});
    out[3 * i] = toFloat(p.x);
    out[3 * i + 1] = toFloat(p.y);
    out[3 * i + 2] = toFloat(p.z);
  }
  ++faces_.triangles;
}

// Places the content of block `root` by `place`; its by-block entities take `blockColor` and
// its entities on layer 0 take `layer`. Nested blocks are walked with a stack of their own, so
// that no depth of nesting can exhaust the program's stack.
void AnyLayoutReader::expand(std::int32_t root, const Affine& place, std::int32_t blockColor,
                             std::int32_t layer) {
  struct Frame {
    std::int32_t block;
    std::size_t item;
    std::int64_t copy;
    Affine place;
    std::int32_t color;
    std::int32_t layer;
  };
  std::vector<Frame> stack;
  stack.push_back({root, 0, 0, place, blockColor, layer});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const Block& block = blocks_[static_cast<std::size_t>(frame.block)];
    if (frame.item == block.items.size()) {
      stack.pop_back();
      continue;
    }
    const BlockItem& item = block.items[frame.item];
    const std::int32_t itemLayer =
        item.isInsert ? inserts_[static_cast<std::size_t>(item.insert)].layer : item.layer;
    const std::int32_t effectiveLayer = itemLayer == 0 ? frame.layer : itemLayer;
    if (item.isInsert ? layerFrozen(effectiveLayer) : layerHidden(effectiveLayer)) {
      ++frame.item;
      continue;
    }
    if (!item.isInsert) {
      const std::int32_t color = resolveColor(item.colorRule, effectiveLayer, frame.color);
      for (std::int64_t i = 0; i < item.count; ++i) {
        keep(block.triangles.at(item.first + i), frame.place, color);
      }
      ++frame.item;
      continue;
    }
    const InsertRecord& insert = inserts_[static_cast<std::size_t>(item.insert)];
    // A block without triangles is not walked: its copies could be countless.
    if (frame.copy == static_cast<std::int64_t>(insert.copies()) ||
        blocks_[static_cast<std::size_t>(insert.block)].expanded == 0) {
      frame.copy = 0;
      ++frame.item;
      continue;
    }
    const auto row = static_cast<std::int32_t>(frame.copy / insert.columns);
    const auto column = static_cast<std::int32_t>(frame.copy % insert.columns);
    ++frame.copy;
    const Block& child = blocks_[static_cast<std::size_t>(insert.block)];
    const Affine local = insert.placement(child.base, row, column);
    Frame next{insert.block,
               0,
               0,
               frame.place.after(local),
               resolveColor(insert.colorRule, effectiveLayer, frame.color),
               effectiveLayer};
    stack.push_back(next);
  }
}

bool AnyLayoutReader::finishMesh() {
  inMesh_ = false;
  const Entity& polyline = mesh_;
  const std::int32_t polylineRule = polyline.colorSet ? polyline.color : kByLayer;
  auto vertex = [&](std::size_t i) { return meshVertices_[i].p; };
  float corners[4][3];
  auto set = [&](int corner, const float* p) {
    for (int a = 0; a < 3; ++a) corners[corner][a] = p[a];
  };
  bool ok = true;
  if (polyline.flags & 64) {
    for (const MeshFace& face : meshFaces_) {
      std::size_t index[4];
      bool usable = true;
      int used = 0;
      for (int i = 0; i < 4; ++i) {
        std::int32_t n = face.index[i];
        if (n == 0) continue;
        std::int64_t magnitude = std::abs(static_cast<std::int64_t>(n));
        if (magnitude > static_cast<std::int64_t>(meshVertices_.size()))
          usable = false;
        else
          index[used++] = static_cast<std::size_t>(magnitude - 1);
      }
      if (!usable || used < 3) continue;
      for (int i = 0; i < used; ++i) set(i, vertex(index[i]));
      if (used == 3) set(3, corners[2]);
      if (!(ok = addFace(corners, face.colorRule, face.layer))) break;
    }
  } else {
    // A polygon mesh: an M x N grid of vertices, closed in M or N by its flags 1 and 32.
    const std::int64_t m = std::max(polyline.intSet[0] ? polyline.ints[0] : 0, 0);
    const std::int64_t n = std::max(polyline.intSet[1] ? polyline.ints[1] : 0, 0);
    if (m * n <= static_cast<std::int64_t>(meshVertices_.size()) && m > 0 && n > 0) {
      const std::int64_t mRange = m - ((polyline.flags & 1) ? 0 : 1);
      const std::int64_t nRange = n - ((polyline.flags & 32) ? 0 : 1);
      auto at = [&](std::int64_t i, std::int64_t j) {
        return vertex(static_cast<std::size_t>(i * n + j));
      };
      for (std::int64_t i = 0; i < mRange && ok; ++i) {
        for (std::int64_t j = 0; j < nRange && ok; ++j) {
          set(0, at(i, j));
          set(1, at((i + 1) % m, j));
          set(2, at((i + 1) % m, (j + 1) % n));
          set(3, at(i, (j + 1) % n));
          ok = addFace(corners, polylineRule, polyline.layer);
        }
      }
    }
  }
  stored_ -= static_cast<std::int64_t>(meshVertices_.size() + meshFaces_.size());
  meshVertices_.clear();
  meshFaces_.clear();
  return ok;
}

// A MESH: each face of three or four vertices as a 3DFACE of them, a face of more as a fan of
// triangles from its first vertex; faces with an index beyond the vertices are left out.
bool AnyLayoutReader::finishSolidMesh(const Entity& e) {
  faceSeen_ = true;
  const std::int32_t colorRule = e.colorSet ? e.color : kByLayer;
  bool ok = true;
  std::size_t i = 0;
  while (ok && i < solidFaceList_.size()) {
    const std::int32_t count = solidFaceList_[i++];
    if (count < 1 || static_cast<std::size_t>(count) > solidFaceList_.size() - i) break;
    const std::size_t first = i;
    i += static_cast<std::size_t>(count);
    bool usable = count >= 3;
    for (std::size_t k = first; k < i; ++k) {
      const std::int32_t index = solidFaceList_[k];
      if (index < 0 || static_cast<std::size_t>(index) >= solidVertices_.size()) usable = false;
    }
    if (!usable) continue;
    auto vertex = [&](std::size_t k) {
      return solidVertices_[static_cast<std::size_t>(solidFaceList_[first + k])].p;
    };
    float corners[4][3];
    auto set = [&](int corner, const float* p) {
      for (int a = 0; a < 3; ++a) corners[corner][a] = p[a];
    };
    if (count <= 4) {
      for (int k = 0; k < count; ++k) set(k, vertex(static_cast<std::size_t>(k)));
      if (count == 3) set(3, corners[2]);
      ok = addFace(corners, colorRule, e.layer);
      continue;
    }
    for (std::size_t k = 1; ok && k + 1 < static_cast<std::size_t>(count); ++k) {
      set(0, vertex(0));
      set(1, vertex(k));
      set(2, vertex(k + 1));
      set(3, corners[2]);
      ok = addFace(corners, colorRule, e.layer);
    }
  }
  stored_ -= static_cast<std::int64_t>(solidVertices_.size() + solidFaceList_.size());
  solidVertices_.clear();
  solidFaceList_.clear();
  return ok;
}

bool AnyLayoutReader::finishEntity(Entity& e) {
  if (inMesh_ && e.kind != Kind::Vertex) {
    if (!finishMesh()) return false;
  }
  if (e.paperSpace) return true;
  switch (e.kind) {
    case Kind::Face: {
      if (!e.fourthSet) {
        for (int a = 0; a < 3; ++a) e.corners[3][a] = e.corners[2][a];
      }
      return addFace(e.corners, e.colorSet ? e.color : kByLayer, e.layer);
    }
    case Kind::Insert:
      return addInsert(e);
    case Kind::Polyline:
      if (e.flags & (16 | 64)) {
        inMesh_ = true;
        mesh_ = e;
        faceSeen_ = true;
      }
      return true;
    case Kind::Vertex:
      if (!inMesh_) return true;
      if ((mesh_.flags & 64) && (e.flags & 128) && !(e.flags & 64)) {
        MeshFace face{};
        for (int i = 0; i < 4; ++i) face.index[i] = e.intSet[i] ? e.ints[i] : 0;
        face.colorRule = e.colorSet ? e.color : (mesh_.colorSet ? mesh_.color : kByLayer);
        face.layer = e.layer;
        if (!reserveHere(1)) return false;
        meshFaces_.push_back(face);
      } else {
        if (!reserveHere(1)) return false;
        meshVertices_.push_back({{e.corners[0][0], e.corners[0][1], e.corners[0][2]}});
      }
      return true;
    case Kind::Block: {
      const std::int32_t id = blockId(e.name);
      Block& block = blocks_[static_cast<std::size_t>(id)];
      // A second definition under the same name is passed over.
      currentBlock_ = block.defined ? -2 : id;
      block.defined = true;
      block.base = e.point;
      return true;
    }
    case Kind::EndBlock:
      currentBlock_ = -1;
      return true;
    case Kind::Mesh:
      return finishSolidMesh(e);
    case Kind::Layer: {
      Layer& layer = layers_[static_cast<std::size_t>(layerId(e.name))];
      std::int32_t color = e.colorSet ? e.color : kDefaultColor;
      layer.off = color < 0;
      layer.frozen = (e.flags & 1) != 0;
      if (color < 0) color = color < -255 ? kDefaultColor : -color;
      layer.color = color >= 1 && color <= 255 ? color : kDefaultColor;
      return true;
    }
    default:
      return true;
  }
}

AnyLayoutResult AnyLayoutReader::read() {
  Entity entity;
  bool ended = false;
  while (!ended) {
    GroupPairReader::Step step = pairs_.next();
    if (step == GroupPairReader::Step::BadCode) {
      failHere(Failure::BadGroupCode);
      break;
    }
    if (step == GroupPairReader::Step::Cut) {
      failHere(Failure::CutPair);
      break;
    }
    const bool atEnd = step == GroupPairReader::Step::End;
    if (atEnd || pairs_.code() == 0) {
      // The definition of a block that is passed over is read and dropped.
      if (currentBlock_ == -2 && entity.kind != Kind::EndBlock) entity.kind = Kind::Other;
      if (!finishEntity(entity)) break;
      if (atEnd) break;
      // What a MESH left unplaced (in paper space, or in a block passed over) is dropped.
      stored_ -= static_cast<std::int64_t>(solidVertices_.size() + solidFaceList_.size());
      solidVertices_.clear();
      solidFaceList_.clear();
      entity.reset(kindOf(pairs_.text()));
      if (entity.kind == Kind::Mesh) meshPart_ = MeshPart::Before;
      entity.line = pairs_.count();
      entity.offset = pairs_.pairOffset();
      ended = entity.kind == Kind::End;
      continue;
    }
    if (!takeValue(entity)) break;
  }
  // A mesh whose SEQEND the drawing lacks ends with the drawing.
  if (result_ && inMesh_) finishMesh();
  // Blocks defined after the inserts that place them: their faces follow the others.
  if (result_) {
    const std::vector<InsertRecord> deferred = std::move(deferred_);
    for (const InsertRecord& insert : deferred) {
      if (!placeTopInsert(insert, true)) break;
    }
  }
  if (result_ && !faceSeen_) failHere(Failure::NoFaces);
  result_.count = pairs_.count();
  return result_;
}

}  // namespace

AnyLayoutResult readAnyLayout(std::unique_ptr<ByteSource> source, TrianglesByColor& faces) {
  AnyLayoutReader reader(std::move(source), faces);
  return reader.read();
}

}  // namespace facetor
