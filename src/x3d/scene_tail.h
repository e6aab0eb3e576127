#pragma once

#include <cstdint>

#include "facetor/facetor.h"
#include "x3d/output_buffer.h"

namespace facetor {

/// Writes what follows the color groups inside and after the whole-object transform: the scale
/// box with its label (when enabled), the end of the transform, the two viewpoints and the
/// turntable rotation (when enabled). Every size derives from `halfSize`, the box's half size.
/// Without a recognised settings header, box and rotation are written whatever the switches
/// say.
void writeSceneTail(OutputBuffer& out, std::int32_t halfSize, const Settings& settings);

}  // namespace facetor
