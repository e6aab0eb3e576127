#pragma once

// The geometry of the reader of any layout: points, affine transforms, the object coordinate
// system of an extrusion direction (the arbitrary axis rule) and where an INSERT places the
// copies of its block.

#include <cstdint>

#include "dxf/corner_frame.h"

namespace facetor {

struct Vec {
  double x = 0, y = 0, z = 0;
};

Vec cross(const Vec& a, const Vec& b);
/// `v` scaled to length 1; the z axis for a vector without a finite, non-zero length.
Vec normalized(const Vec& v);

/// p -> m p + t, column by column: m[0] is the image of the x axis.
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
  /// This transform after `inner`.
  Affine after(const Affine& inner) const;
};

/// The object coordinate system of the extrusion direction `extrusion`, by the arbitrary axis
/// rule: its axes as the columns of a transform without translation.
Affine objectAxes(const Vec& extrusion);

/// The values of an INSERT that place its block, as the drawing gives them.
struct InsertValues {
  Vec point;  // the insertion point, in the object coordinate system
  double scale[3] = {1, 1, 1};
  double rotationDegrees = 0;
  double columnSpacing = 0;
  double rowSpacing = 0;
  Vec extrusion{0, 0, 1};
};

/// Where an INSERT puts the copies of its block, in world coordinates.
struct Placement {
  Vec axes[3];     // the block's axes: extrusion system, rotation and scale
  Vec origin;      // the insertion point
  Vec columnStep;  // between array columns and rows
  Vec rowStep;

  /// The placement of `values`.
  static Placement of(const InsertValues& values);

  /// Where the copy in `row` and `column` puts a block whose base point is `base`.
  Affine copyAt(const Vec& base, std::int32_t row, std::int32_t column) const;
};

/// The triangle of the three corners at `corners` moved by `place`, into `out` (nine floats),
/// kept as `origin` keeps corners (anchoring it at the first corner when it is relative and has
/// no anchor yet): saturated to the float range, a NaN giving zero.
void placeTriangle(const float* corners, const Affine& place, CornerOrigin& origin, float* out);

}  // namespace facetor
