/*
 * Builds faces in two steps: the records of a mesh are gathered as they arrive, then finish()
 * turns them into four-corner faces for a FaceSink. Vertices stay in arrival order because faces
 * name them by position, from 1 in a polyface mesh and from 0 in a MESH. finish() empties the
 * lists even when the sink refuses a face, so the next mesh starts without leftovers. Unusable
 * faces are skipped; only a refusal by the sink makes finish() return false.
 */
#include "dxf/mesh_builders.h"

#include <algorithm>
#include <cstdlib>

namespace facetor {
namespace {

// The corners of a face, as a 3DFACE has them.
struct Corners {
  double p[4][3];

  void set(int corner, const double* from) {
    for (int a = 0; a < 3; ++a) p[corner][a] = from[a];
  }
  // A triangle: the fourth corner repeats the third.
  void closeTriangle() { set(3, p[2]); }
};

}  // namespace

void PolylineMeshBuilder::start(const Entity& polyline) {
  open_ = true;
  polyline_ = polyline;
}

void PolylineMeshBuilder::addVertex(const Entity& vertex) {
  // In a polyface mesh, flags 128 mark a face record and 128 + 64 a vertex; in a polygon mesh
  // every record is a vertex.
  const bool faceRecord = (polyline_.flags & kPolyfaceMeshFlag) &&
                          (vertex.flags & kVertexPolyfaceFlag) &&
                          !(vertex.flags & kVertexPositionFlag);
  if (!faceRecord) {
    vertices_.push_back({{vertex.corners[0][0], vertex.corners[0][1], vertex.corners[0][2]}});
    return;
  }
  MeshFace face{};
  // A number that was not given becomes 0, which addPolyfaceFaces() passes over.
  for (int i = 0; i < 4; ++i) face.index[i] = vertex.intSet[i] ? vertex.ints[i] : 0;
  face.colorRule = vertex.colorSet ? vertex.color : polyline_.colorRule();
  face.layer = vertex.layer;
  faces_.push_back(face);
}

bool PolylineMeshBuilder::finish(FaceSink& sink) {
  open_ = false;
  const bool ok =
      (polyline_.flags & kPolyfaceMeshFlag) ? addPolyfaceFaces(sink) : addPolygonFaces(sink);
  vertices_.clear();
  faces_.clear();
  return ok;
}

// Each face record of three or four vertex numbers (1 on; negative for an invisible edge, 0
// for none) as a 3DFACE; a record with a number beyond the vertices is left out.
bool PolylineMeshBuilder::addPolyfaceFaces(FaceSink& sink) {
  Corners corners;
  for (const MeshFace& face : faces_) {
    std::size_t index[4];
    bool usable = true;
    int used = 0;
    for (int i = 0; i < 4; ++i) {
      const std::int32_t n = face.index[i];
      if (n == 0) continue;
      // Widened first, since the magnitude of the least int32 does not fit in 32 bits.
      const std::int64_t magnitude = std::abs(static_cast<std::int64_t>(n));
      if (magnitude > static_cast<std::int64_t>(vertices_.size()))
        usable = false;
      else
        index[used++] = static_cast<std::size_t>(magnitude - 1);
    }
    // Stays set over later meshes; a record of zeros alone sets it too.
    if (usable && used < 3) edgesMet_ = true;
    if (!usable || used < 3) continue;
    // Zeros left no gap in index: 5, 0, -6, 7 gives vertices 4, 5, 6 and so a triangle.
    for (int i = 0; i < used; ++i) corners.set(i, vertices_[index[i]].p);
    if (used == 3) corners.closeTriangle();
    if (!sink.addFace(corners.p, face.colorRule, face.layer)) return false;
  }
  return true;
}

// The quadrilaterals of an M x N grid, row by row; none when the mesh has fewer vertices.
bool PolylineMeshBuilder::addPolygonFaces(FaceSink& sink) const {
  const Entity& polyline = polyline_;
  const std::int64_t m = std::max(polyline.intSet[0] ? polyline.ints[0] : 0, 0);
  const std::int64_t n = std::max(polyline.intSet[1] ? polyline.ints[1] : 0, 0);
  // The product is taken in 64 bits, so two large int32 sizes cannot overflow it. Vertices beyond
  // m * n are ignored.
  if (m * n > static_cast<std::int64_t>(vertices_.size()) || m <= 0 || n <= 0) return true;
  // An open direction has one cell fewer than vertices: a 3 x 4 grid gives 2 x 3 = 6 faces, or 3 x
  // 3 = 9 when closed in M.
  const std::int64_t mRange = m - ((polyline.flags & kPolylineClosedInM) ? 0 : 1);
  const std::int64_t nRange = n - ((polyline.flags & kPolylineClosedInN) ? 0 : 1);
  auto at = [&](std::int64_t i, std::int64_t j) {
    return vertices_[static_cast<std::size_t>(i * n + j)].p;
  };
  Corners corners;
  for (std::int64_t i = 0; i < mRange; ++i) {
    for (std::int64_t j = 0; j < nRange; ++j) {
      corners.set(0, at(i, j));
      // The remainder wraps to row or column 0 only in a closed direction; in an open one i + 1
      // stays below m and j + 1 below n.
      corners.set(1, at((i + 1) % m, j));
      corners.set(2, at((i + 1) % m, (j + 1) % n));
      corners.set(3, at(i, (j + 1) % n));
      if (!sink.addFace(corners.p, polyline.colorRule(), polyline.layer)) return false;
    }
  }
  return true;
}

// Group 92 starts the vertices (10, 20, 30 each), 93 the face list (its length), whose values
// come in 90s; anything else ends the face list.
bool MeshEntityBuilder::take(const GroupPairReader& pairs, CornerPrecision precision) {
  const std::int32_t code = pairs.code();
  switch (code) {
    case 92:
      // The parts only move forward, so a later 92 does not reopen the vertices.
      if (part_ == Part::Before) part_ = Part::Vertices;
      return false;
    case 10:
    case 20:
    case 30: {
      if (part_ != Part::Vertices) return false;
      const bool added = code == 10;
      // Group 10 opens a vertex at zero; 20 and 30 fill in the same one, and code / 10 - 1 maps
      // the three codes to 0, 1 and 2.
      if (added) vertices_.push_back({{0, 0, 0}});
      if (!vertices_.empty()) {
        double& coordinate = vertices_.back().p[code / 10 - 1];
        if (precision == CornerPrecision::Double) {
          pairs.real(coordinate);
        } else if (float value = 0; pairs.real(value)) {
          coordinate = value;
        }
      }
      return added;
    }
    case 93: {
      if (part_ != Part::Vertices && part_ != Part::Before) return false;
      std::int32_t size = 0;
      part_ = Part::Faces;
      // An unreadable or negative length counts as 0, so the next 90 ends the list.
      faceValuesLeft_ = pairs.integer(size) ? std::max(size, 0) : 0;
      return false;
    }
    case 90: {
      if (part_ != Part::Faces) return false;
      // A 90 past the announced length belongs to something else; After then keeps further 90s
      // out.
      if (faceValuesLeft_ == 0) {
        part_ = Part::After;
        return false;
      }
      --faceValuesLeft_;
      std::int32_t value = 0;
      pairs.integer(value);
      faceList_.push_back(value);
      return true;
    }
    default:
      if (part_ == Part::Faces) part_ = Part::After;
      return false;
  }
}

bool MeshEntityBuilder::finish(const Entity& mesh, FaceSink& sink) {
  bool ok = true;
  std::size_t i = 0;
  while (ok && i < faceList_.size()) {
    const std::int32_t count = faceList_[i++];
    // A count below 1 or beyond the values left ends the walk, as the start of the next face can
    // no longer be told. With 3, 0, 1, 2, 4, 5 the triangle is given, then 4 finds one value left
    // and the walk stops.
    if (count < 1 || static_cast<std::size_t>(count) > faceList_.size() - i) break;
    ok = addFace(i, count, mesh, sink);
    i += static_cast<std::size_t>(count);
  }
  clear();
  return ok;
}

// The face whose `count` vertex indices start at `first` in the face list.
bool MeshEntityBuilder::addFace(std::size_t first, std::int32_t count, const Entity& mesh,
                                FaceSink& sink) const {
  // True means go on: the face is left out, but the sink refused nothing.
  if (count < 3) return true;
  for (std::size_t k = first; k < first + static_cast<std::size_t>(count); ++k) {
    const std::int32_t index = faceList_[k];
    if (index < 0 || static_cast<std::size_t>(index) >= vertices_.size()) return true;
  }
  auto vertex = [&](std::size_t k) {
    return vertices_[static_cast<std::size_t>(faceList_[first + k])].p;
  };
  Corners corners;
  if (count <= 4) {
    for (int k = 0; k < count; ++k) corners.set(k, vertex(static_cast<std::size_t>(k)));
    if (count == 3) corners.closeTriangle();
    return sink.addFace(corners.p, mesh.colorRule(), mesh.layer);
  }
  // Five vertices give three triangles: 0 1 2, 0 2 3 and 0 3 4.
  for (std::size_t k = 1; k + 1 < static_cast<std::size_t>(count); ++k) {
    corners.set(0, vertex(0));
    corners.set(1, vertex(k));
    corners.set(2, vertex(k + 1));
    corners.closeTriangle();
    if (!sink.addFace(corners.p, mesh.colorRule(), mesh.layer)) return false;
  }
  return true;
}

}  // namespace facetor
