#pragma once

#include <cstdint>
#include <string_view>

#include "facetor/facetor.h"
#include "x3d/output_buffer.h"

namespace facetor {

/// Writes what follows the color groups inside and after the whole-object transform: the scale
/// box with its label (with `scaleBox`), the end of the transform, the two viewpoints and the
/// turntable rotation (with `rotation`). Every size derives from `halfSize`, the box's half
/// size.
void writeSceneTail(OutputBuffer& out, std::int32_t halfSize, bool scaleBox, bool rotation);

/// The scale box up to its 27 points: a wire cube with its middle lines, a floor grid and a
/// front marker, in green light.
inline constexpr std::string_view kScaleBoxStart =
    "<Transform DEF='ScaleBox' containerField='children'>\r\n"
    "<Shape containerField='children'>\r\n"
    "<IndexedLineSet containerField='geometry' coordIndex='\r\n"
    "0 1 -1 2 3 -1 4 5 -1 0 4 -1 1 5 -1 6 7 -1 8 9 -1 10 11 -1 6 10 -1 7 11 -1\r\n"
    "0 6 -1 1 7 -1 4 10 -1 5 11 -1 12 14 -1 13 15 -1 16 17 -1 18 19 -1 20 21 -1\r\n"
    "22 23 -1 24 25 -1 24 26 -1'>\r\n"
    "<Coordinate containerField='coord' point='\r\n";
/// The scale box after its points.
inline constexpr std::string_view kScaleBoxEnd =
    "</IndexedLineSet>\r\n"
    "<Appearance containerField='appearance'>\r\n"
    "<Material containerField='material' emissiveColor='0 1 0' transparency='0'/>\r\n"
    "</Appearance>\r\n</Shape>\r\n</Transform>\r\n";
/// The scale box's label after its text: red.
inline constexpr std::string_view kLabelEnd =
    "<Appearance containerField='appearance'>\r\n"
    "<Material containerField='material' emissiveColor='1 0 0'/>\r\n"
    "</Appearance>\r\n</Shape>\r\n</Transform>\r\n";

/// Writes the turntable rotation: a clock of five seconds turning the whole-object transform
/// once about the vertical axis.
void writeRotation(OutputBuffer& out);

}  // namespace facetor
