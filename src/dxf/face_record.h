#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace facetor {

/// One 3DFACE: its color index and its four corners in file order. The run holds one, which
/// every face read overwrites field by field.
struct FaceRecord {
  std::int32_t color = -1;
  std::array<float, 4> x{};
  std::array<float, 4> y{};
  std::array<float, 4> z{};
};

/// The corners of a face without its color, as kept in memory for writing later.
struct FaceCorners {
  std::array<float, 4> x;
  std::array<float, 4> y;
  std::array<float, 4> z;

  FaceCorners() = default;
  explicit FaceCorners(const FaceRecord& face) : x(face.x), y(face.y), z(face.z) {}
  FaceRecord record() const {
    FaceRecord face;
    face.x = x;
    face.y = y;
    face.z = z;
    return face;
  }
};

/// The corners of a face's triangles: the first three, and, for a second triangle, the third,
/// the fourth and the first.
inline constexpr std::size_t kTriangleCorners[2][3] = {{0, 1, 2}, {2, 3, 0}};

/// The number of triangles a face makes: 2, unless corner 3 repeats corner 2 exactly.
template <class Face>
int trianglesOf(const Face& face) {
  const bool second = face.x[3] != face.x[2] || face.y[3] != face.y[2] || face.z[3] != face.z[2];
  return second ? 2 : 1;
}

/// Writes the triangles of `face` at `out`, kFloats each, their corners as kTriangleCorners
/// orders them. Returns the end. Both triangles are written whatever the face makes, so that
/// the faces of a drawing, a third of them triangles at random, take no branch: `out` must have
/// room for two.
template <class Face>
float* putTriangles(float* out, const Face& face) {
  float* corner = out;
  for (const auto& triangle : kTriangleCorners) {
    for (const std::size_t c : triangle) {
      corner[0] = face.x[c];
      corner[1] = face.y[c];
      corner[2] = face.z[c];
      corner += 3;
    }
  }
  return out + 9 * trianglesOf(face);
}

}  // namespace facetor
