/*
 * Works out where an INSERT puts each copy of its block and moves triangles there. Placement::of
 * turns the drawing's values into axes, an origin and array steps in world coordinates; copyAt
 * joins these with a row, a column and the block's base point into one Affine, through which
 * placeTriangle runs corners. Coordinates stay double until placeTriangle has the CornerOrigin
 * turn them into floats.
 */
#include "dxf/placement_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace facetor {
namespace {

// The extrusion directions this close to the z axis take the world y axis, not z, to find
// their x axis.
constexpr double kNearZ = 1.0 / 64.0;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

Vec scaled(const Vec& v, double f) { return {v.x * f, v.y * f, v.z * f}; }

}  // namespace

Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec normalized(const Vec& v) {
  double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 1};
  return {v.x / length, v.y / length, v.z / length};
}

Affine Affine::after(const Affine& inner) const {
  Affine out;
  // The inner axes are directions, so this transform's translation must not touch them; it enters
  // once, through the inner translation.
  for (int i = 0; i < 3; ++i) out.m[i] = direction(inner.m[i]);
  out.t = point(inner.t);
  return out;
}

Affine objectAxes(const Vec& extrusion) {
  const Vec az = normalized(extrusion);
  // Near the z axis, crossing with z would give a vector close to zero length. Extrusion (0, 0, 1)
  // gives x axis (1, 0, 0); (0, 0, -1) gives (-1, 0, 0), with y still (0, 1, 0).
  const Vec ax =
      normalized(std::abs(az.x) < kNearZ && std::abs(az.y) < kNearZ ? cross({0, 1, 0}, az)
                                                                    : cross({0, 0, 1}, az));
  const Vec ay = normalized(cross(az, ax));
  Affine axes;
  axes.m[0] = ax;
  axes.m[1] = ay;
  axes.m[2] = az;
  return axes;
}

Placement Placement::of(const InsertValues& values) {
  const Affine ocs = objectAxes(values.extrusion);
  const double angle = values.rotationDegrees * kRadiansPerDegree;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const Vec rotatedX = ocs.direction({c, s, 0});
  const Vec rotatedY = ocs.direction({-s, c, 0});
  Placement placement;
  placement.axes[0] = scaled(rotatedX, values.scale[0]);
  placement.axes[1] = scaled(rotatedY, values.scale[1]);
  placement.axes[2] = scaled(ocs.m[2], values.scale[2]);
  placement.origin = ocs.point(values.point);
  // The steps follow the rotated but unscaled axes: with scale 2 and column spacing 10, columns
  // still lie 10 apart.
  placement.columnStep = scaled(rotatedX, values.columnSpacing);
  placement.rowStep = scaled(rotatedY, values.rowSpacing);
  return placement;
}

Affine Placement::copyAt(const Vec& base, std::int32_t row, std::int32_t column) const {
  Affine place;
  place.m[0] = axes[0];
  place.m[1] = axes[1];
  place.m[2] = axes[2];
  // Subtracting the transformed base point makes the base land exactly on the copy's insertion
  // point.
  const Vec b = place.direction(base);
  place.t = {origin.x + column * columnStep.x + row * rowStep.x - b.x,
             origin.y + column * columnStep.y + row * rowStep.y - b.y,
             origin.z + column * columnStep.z + row * rowStep.z - b.z};
  return place;
}

void placeTriangle(const float* corners, const Affine& place, CornerOrigin& origin, float* out) {
  for (int i = 0; i < 3; ++i) {
    Vec p = place.point({corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]});
    // Must precede the keep calls, which measure from the anchor when the origin is relative.
    origin.anchor(p.x, p.y, p.z);
    out[3 * i] = origin.keep(p.x, 0);
    out[3 * i + 1] = origin.keep(p.y, 1);
    out[3 * i + 2] = origin.keep(p.z, 2);
  }
}

}  // namespace facetor
