#pragma once

// How the readers keep the corners of a drawing, and the box that holds them.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace facetor {

/// `value` in single precision, saturated to the float range (a NaN gives zero).
inline float toFloat(double value) {
  if (std::isnan(value)) return 0.0f;
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -kMax, kMax));
}

/// Where the corners a reader keeps are measured from. The classic scene keeps every coordinate
/// as read, in single precision. The scene as drawn reads it in double precision and keeps its
/// difference from an origin near the drawing (the first corner the reader meets), so that a
/// drawing far from the origin of its coordinates keeps its detail in single precision.
struct CornerOrigin {
  /// Corners are kept relative to `at`; otherwise `at` stays zero.
  bool relative = false;
  /// Whether `at` has been taken from a corner yet.
  bool anchored = false;
  std::array<double, 3> at{};

  /// Takes the corner (x, y, z), in single precision, as the origin when the corners are
  /// relative and no origin was taken yet.
  void anchor(double x, double y, double z) {
    if (!relative || anchored) return;
    at = {toFloat(x), toFloat(y), toFloat(z)};
    anchored = true;
  }
  /// `value` of axis `axis` (0 to 2) as kept: its difference from the origin in single
  /// precision, saturated to the float range.
  float keep(double value, int axis) const {
    return toFloat(value - at[static_cast<std::size_t>(axis)]);
  }
};

/// The box that holds corners as kept, axis by axis. Empty until a value is added.
struct CornerBox {
  std::array<float, 3> low{std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::infinity()};
  std::array<float, 3> high{-std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};

  bool empty() const { return !(low[0] <= high[0]); }
  void add(std::size_t axis, float value) {
    low[axis] = std::min(low[axis], value);
    high[axis] = std::max(high[axis], value);
  }
  /// Adds the corner of three floats at `corner`.
  void addCorner(const float* corner) {
    for (std::size_t axis = 0; axis < 3; ++axis) add(axis, corner[axis]);
  }
  void merge(const CornerBox& other) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], other.low[axis]);
      high[axis] = std::max(high[axis], other.high[axis]);
    }
  }
};

}  // namespace facetor
