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
/// orders them. Returns the end.
template <class Face>
float* putTriangles(float* out, const Face& face) {
  const int triangles = trianglesOf(face);
  for (int t = 0; t < triangles; ++t) {
    for (const std::size_t c : kTriangleCorners[t]) {
      *out++ = face.x[c];
      *out++ = face.y[c];
      *out++ = face.z[c];
    }
  }
  return out;
}

}  // namespace facetor
