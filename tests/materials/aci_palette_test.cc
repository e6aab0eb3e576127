/*
 * Checks paletteColor, which gives a color number its three bytes, and paletteMaterial, which
 * writes the same color as X3D attribute text. A table fixes both results for chosen numbers, and
 * a second test expects both to be empty outside 1 to 255. The last test walks the whole range but
 * takes the bytes from paletteColor as its reference, so only the table can notice a wrong byte.
 */
#include "materials/aci_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace facetor {
namespace {

TEST(Palette, KnownColors) {
  struct Row {
    std::int32_t color;
    std::uint8_t r, g, b;
    const char* material;
  };
  // Each component is the byte over 255 at two significant digits, without trailing zeros: 76 /
  // 255 = 0.298 becomes 0.3 and 38 / 255 = 0.149 becomes 0.15.
  const Row rows[] = {
      {1, 255, 0, 0, "diffuseColor='1. 0. 0.'"},
      {2, 255, 255, 0, "diffuseColor='1. 1. 0.'"},
      {5, 0, 0, 255, "diffuseColor='0. 0. 1.'"},
      {7, 255, 255, 255, "diffuseColor='1. 1. 1.'"},
      {8, 128, 128, 128, "diffuseColor='0.5 0.5 0.5'"},
      {9, 192, 192, 192, "diffuseColor='0.75 0.75 0.75'"},
      {30, 255, 127, 0, "diffuseColor='1. 0.5 0.'"},
      {36, 76, 38, 0, "diffuseColor='0.3 0.15 0.'"},
      // 19/255 = 0.0745: below 0.1 the two digits are still a plain decimal.
      {39, 38, 28, 19, "diffuseColor='0.15 0.11 0.075'"},
      {250, 0, 0, 0, "diffuseColor='0. 0. 0.'"},
      {251, 101, 101, 101, "diffuseColor='0.4 0.4 0.4'"},
      {255, 255, 255, 255, "diffuseColor='1. 1. 1.'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.color);
    std::optional<PaletteColor> rgb = paletteColor(row.color);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->r, row.r);
    EXPECT_EQ(rgb->g, row.g);
    EXPECT_EQ(rgb->b, row.b);
    EXPECT_EQ(paletteMaterial(row.color), row.material);
  }
}

TEST(Palette, NoColorOutsideOneTo255) {
  // 0 and 256 lie just outside the range; -7 would pass if the sign were dropped.
  for (std::int32_t color : {0, -1, -7, 256, 257, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(color);
    EXPECT_FALSE(paletteColor(color));
    EXPECT_FALSE(paletteMaterial(color));
  }
}

// Every material is diffuseColor='r g b' with each component a plain decimal the X3D schema
// accepts ("0." and digits, or "1.") within 0.005 of the palette's value over 255.
TEST(Palette, EveryMaterialIsCloseToItsColorAndValid) {
  constexpr std::string_view kHead = "diffuseColor='";
  for (std::int32_t color = 1; color <= 255; ++color) {
    SCOPED_TRACE(color);
    std::optional<PaletteColor> rgb = paletteColor(color);
    std::optional<std::string> material = paletteMaterial(color);
    ASSERT_TRUE(rgb && material);
    std::string_view text = *material;
    ASSERT_EQ(text.substr(0, kHead.size()), kHead);
    ASSERT_EQ(text.back(), '\'');
    text = text.substr(kHead.size(), text.size() - kHead.size() - 1);
    const std::uint8_t expected[] = {rgb->r, rgb->g, rgb->b};
    for (std::uint8_t value : expected) {
      // The last component has no space after it: find gives npos and substr takes the rest.
      std::string_view component = text.substr(0, text.find(' '));
      // remove_prefix must not go past the end: "1. 0.5 0." loses three characters in the first
      // step, but only the two that are left in the last.
      text.remove_prefix(std::min(text.size(), component.size() + 1));
      ASSERT_TRUE(component == "1." ||
                  (component.substr(0, 2) == "0." &&
                   component.find_first_not_of("0123456789", 2) == std::string_view::npos))
          << component;
      double parsed = 0;
      auto [end, error] =
          std::from_chars(component.data(), component.data() + component.size(), parsed);
      ASSERT_EQ(error, std::errc()) << component;
      ASSERT_EQ(end, component.data() + component.size()) << component;
      // From 0.1 up, rounding to two digits moves a value by at most half of 0.01.
      EXPECT_LE(std::fabs(parsed - value / 255.0), 0.005) << component;
    }
    // A fourth component would still be in the text here.
    EXPECT_TRUE(text.empty()) << *material;
  }
}

}  // namespace
}  // namespace facetor
