#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace facetor {

/// One color of the standard index palette, each component 0 to 255.
struct PaletteColor {
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
};

/// The standard index palette's RGB of `color` (1 red, 2 yellow, 3 green, 4 cyan, 5 blue,
/// 6 magenta, 7 white, ... 255 white); nothing for 0, negative colors and colors above 255.
std::optional<PaletteColor> paletteColor(std::int32_t color);

/// The material text of `color` in the standard index palette, "diffuseColor='r g b'" with
/// each component the palette's value over 255 in the number form of the random materials
/// (within 0.005 of it); nothing where paletteColor gives nothing.
std::optional<std::string> paletteMaterial(std::int32_t color);

}  // namespace facetor
