#pragma once

// The scene as drawn: the drawing not mirrored, centred on the box that holds it, with a scale
// box around the whole drawing and viewpoints that frame it.

#include <array>

#include "dxf/corner_frame.h"
#include "x3d/number_text.h"
#include "x3d/output_buffer.h"

namespace facetor {

/// Where the scene as drawn puts the drawing, and how it writes its numbers.
struct DrawingFrame {
  /// The centre of the box that holds every corner, in DXF coordinates, rounded to the
  /// decimals written: the point the scene's origin stands for.
  std::array<double, 3> centre{};
  /// The box relative to the centre, along the DXF axes.
  std::array<double, 3> low{};
  std::array<double, 3> high{};
  /// The drawing's extents along the DXF axes, in single precision for the label.
  std::array<float, 3> extent{};
  /// The scale box's half size: half the largest extent, or 1 for a drawing without extent.
  double half = 1;
  /// How the points are written: every number of the scene takes these decimals.
  DrawnPoints points;

  /// The frame of the corners in `box`, kept as `origin` keeps them. An empty box, as a source
  /// whose corners are all unread gives, frames the origin alone.
  static DrawingFrame of(const CornerBox& box, const CornerOrigin& origin);

  /// A drawing whose height is below a tenth of its larger extent in x or y.
  bool flat() const;
};

/// Writes the head's record of the drawing's centre: a meta named DrawingCentre holding its
/// DXF coordinates, each in the shortest digits that read back exactly.
void writeDrawingCentre(OutputBuffer& out, const DrawingFrame& frame);

/// Writes what follows the color groups in the scene as drawn: the scale box around the whole
/// drawing, standing on its lowest point, with its label of the drawing's extents (with
/// `scaleBox`), the end of the whole-object transform, the Front, corner and Top viewpoints
/// (Top first for a flat drawing) at a distance that shows the whole box, and the turntable
/// rotation (with `rotation`).
void writeDrawnSceneTail(OutputBuffer& out, const DrawingFrame& frame, bool scaleBox,
                         bool rotation);

}  // namespace facetor
