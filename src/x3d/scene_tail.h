#pragma once

#include <cstdint>

#include "facetor/facetor.h"
#include "x3d/output_buffer.h"

namespace facetor {

/// Writes what follows the color groups inside and after the whole-object transform: the scale
/// box with its label (with `scaleBox`), the end of the transform, the two viewpoints and the
/// turntable rotation (with `rotation`). Every size derives from `halfSize`, the box's half
/// size.
void writeSceneTail(OutputBuffer& out, std::int32_t halfSize, bool scaleBox, bool rotation);

}  // namespace facetor
