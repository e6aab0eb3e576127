#pragma once

// Random drawings in the fixed layout with the quirks that make scans read differently, for
// tests that compare two ways of reading the same drawing.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dxf_writer.h"

namespace facetor::testing {

inline std::string number(std::int64_t value) { return std::to_string(value); }

// A drawing of random faces and of the quirks that make passes read differently: number-less
// and zero-like values, code lines that only some readings take for a corner code, faces
// inside blocks and inside other faces, EOF names, broken faces, long lines.
inline std::string randomDrawing(std::mt19937& random, bool large) {
  auto chance = [&](unsigned percent) { return random() % 100 < percent; };
  auto pick = [&](auto const& list) { return list[random() % std::size(list)]; };
  tools::DxfWriter dxf(chance(50));
  const std::vector<std::int32_t> palettes[] = {
      {1}, {1, 2}, {3, 250, 7}, {-1, 0, 5}, {1, 2, 3, 4, 5, 6, 7, 8}};
  std::vector<std::int32_t> palette = pick(palettes);
  if (chance(15)) {
    palette.clear();
    for (int i = 0; i < 40; ++i) palette.push_back(i * 6);
  }
  static constexpr std::string_view kValues[] = {
      "0",   "0.0",    "-0.0", "1.5",      "2.7",        "-5",         "48.828125", " 12.5",
      "1e3", "3.4e38", "1e39", "0.000015", "123456.789", "-0.0000049", ".5",        "7"};
  const unsigned quirks = large ? 0 : 8;  // percent of each quirk in small drawings
  auto value = [&]() -> std::string {
    if (chance(quirks / 2)) return "X";  // no number: the face keeps the value before
    if (chance(quirks / 4)) return std::string(300, '9');
    return std::string(pick(kValues));
  };
  auto face = [&](std::int32_t color) {
    dxf.pair("0", "3DFACE").pair("8", chance(10) ? "MYEOF" : "0");
    dxf.pair(chance(quirks / 4) ? "10" : "62", chance(quirks / 4) ? "x" : number(color));
    std::string corner2[3];
    for (int i = 0; i < 4; ++i) {
      for (int axis = 0; axis < 3; ++axis) {
        std::string code = number(10 * (axis + 1) + i);
        if (chance(quirks / 4)) code = pick(std::vector<std::string>{"10e-99", "33", " 0", ""});
        std::string text = value();
        if (i == 2) corner2[axis] = text;
        if (i == 3 && chance(25)) text = corner2[axis];  // a triangle
        dxf.pair(code, text);
      }
    }
  };
  if (chance(25)) {  // faces in a block definition
    dxf.pair("0", "SECTION").pair("2", "BLOCKS").pair("0", "BLOCK").pair("8", "0");
    face(pick(palette));
    dxf.pair("0", "ENDBLK").pair("0", "ENDSEC");
  }
  dxf.begin();
  const int faces =
      large ? 700 + static_cast<int>(random() % 800) : 1 + static_cast<int>(random() % 25);
  for (int i = 0; i < faces; ++i) {
    if (chance(quirks / 2)) dxf.pair("0", "LINE").pair("8", "0").pair("10", "0.0");
    if (chance(quirks / 4)) dxf.pair("0", "EOF");
    face(palette[static_cast<std::size_t>(i) % palette.size()]);
  }
  dxf.end();
  std::string text = dxf.text();
  if (chance(10)) text.resize(text.size() - (random() % 30));  // cut short
  return text;
}

}  // namespace facetor::testing
