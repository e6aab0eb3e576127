#pragma once

// The mesh builders of the reader of any layout: they gather the vertices and face records of
// a polyface or polygon mesh (a POLYLINE and its VERTEXes) or of a MESH entity (its level-0
// vertices and face list), then give its faces, as a 3DFACE gives its corners, to a face sink.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dxf/entity_decoder.h"
#include "dxf/group_pairs.h"

namespace facetor {

/// Flags of a POLYLINE (group 70).
inline constexpr std::int32_t kPolylineClosedInM = 1;
inline constexpr std::int32_t kPolygonMeshFlag = 16;
inline constexpr std::int32_t kPolylineClosedInN = 32;
inline constexpr std::int32_t kPolyfaceMeshFlag = 64;
/// Flags of a VERTEX: one of a polyface mesh, with a position; a face record of a polyface
/// mesh has the polyface flag without the position flag.
inline constexpr std::int32_t kVertexPositionFlag = 64;
inline constexpr std::int32_t kVertexPolyfaceFlag = 128;

/// Where the builders put the faces they make: corners in 3DFACE order (a triangle repeats its
/// third corner), the color rule and layer of the face. False stops the building.
class FaceSink {
 public:
  virtual bool addFace(const double (&corners)[4][3], std::int32_t colorRule,
                       std::int32_t layer) = 0;

 protected:
  ~FaceSink() = default;
};

/// A polyface mesh (its vertices, then face records of up to four vertex numbers), or a polygon
/// mesh (an M x N grid of vertices, closed in M or N by its flags).
class PolylineMeshBuilder {
 public:
  static bool isMesh(const Entity& polyline) {
    return (polyline.flags & (kPolygonMeshFlag | kPolyfaceMeshFlag)) != 0;
  }
  /// True between the POLYLINE of a mesh and the end of its vertices.
  bool open() const { return open_; }
  void start(const Entity& polyline);
  /// Adds a VERTEX of the open mesh: one record, a vertex or a face record.
  void addVertex(const Entity& vertex);
  /// The vertices and face records gathered.
  std::size_t records() const { return vertices_.size() + faces_.size(); }
  /// Gives the faces of the open mesh to `sink` and closes it. False when `sink` refused one.
  bool finish(FaceSink& sink);
  /// True once a polyface mesh had a face record of fewer than three vertices (an edge).
  bool edgesMet() const { return edgesMet_; }

 private:
  struct Vertex {
    double p[3];
  };
  // A polyface mesh's face: the vertex numbers of its corners, its color rule and layer.
  struct MeshFace {
    std::int32_t index[4];
    std::int32_t colorRule;
    std::int32_t layer;
  };

  bool addPolyfaceFaces(FaceSink& sink);
  bool addPolygonFaces(FaceSink& sink) const;

  bool open_ = false;
  bool edgesMet_ = false;
  Entity polyline_;
  std::vector<Vertex> vertices_;
  std::vector<MeshFace> faces_;
};

/// A MESH entity: its level-0 vertices, then its face list (for each face the number of its
/// vertices and their indices). A face of three or four vertices becomes a 3DFACE of them, a
/// face of more a fan of triangles from its first vertex; faces with an index beyond the
/// vertices are left out.
class MeshEntityBuilder {
 public:
  /// Starts a MESH.
  void start() { part_ = Part::Before; }
  /// Takes the current pair of `pairs` (any but the common codes), a vertex's coordinates in
  /// `precision`. True when it added a record: a vertex or a value of the face list.
  bool take(const GroupPairReader& pairs, CornerPrecision precision);
  std::size_t records() const { return vertices_.size() + faceList_.size(); }
  /// Gives the faces of the MESH `mesh` to `sink`, then clears. False when `sink` refused one.
  bool finish(const Entity& mesh, FaceSink& sink);
  void clear() {
    vertices_.clear();
    faceList_.clear();
  }

 private:
  enum class Part { Before, Vertices, Faces, After };
  struct Vertex {
    double p[3];
  };

  bool addFace(std::size_t first, std::int32_t count, const Entity& mesh, FaceSink& sink) const;

  Part part_ = Part::Before;
  std::int64_t faceValuesLeft_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<std::int32_t> faceList_;
};

}  // namespace facetor
