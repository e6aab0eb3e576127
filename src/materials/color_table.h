#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "facetor/facetor.h"

#include "materials/pseudo_random.h"

namespace facetor {

/// One color in use and its material text: a list of X3D Material attributes.
struct ColorRecord {
  std::int32_t color = 0;
  std::string material;
};

/// The colors in use, ascending, each with its material.
using ColorTable = std::vector<ColorRecord>;

/// A record for each of `colors` (ascending), in the same order: "diffuseColor=" followed by
/// the built-in value of colors 0 to 12, or by a random diffuse and specular color for every
/// other color, drawn record by record, six draws per random record.
ColorTable buildMaterials(const std::vector<std::int32_t>& colors, PseudoRandom& random);

/// Gives the record of `color` the material text `material`; a color not in use changes
/// nothing.
void overrideMaterial(ColorTable& table, std::int32_t color, std::string_view material);

/// Gives every color in use that `overrides` names its material text there.
void overrideMaterials(ColorTable& table, const MaterialOverrides& overrides);

/// Formats a value 0 <= v < 1 with two significant digits, rounded half up, in decimal
/// notation: "0." and the digits, or "1." when v rounds up to 1; zeros at the end of the
/// fraction are dropped and the point stays ("0.5", "0.", "1.", "0.0004", "0.000031").
std::string formatComponent(double v);

}  // namespace facetor
