#include "x3d/drawn_scene.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "x3d/scene_tail.h"

namespace facetor {
namespace {

// The corner view's distance from the box's centre, in half sizes, at which the sphere around
// the box fills the field of view 0.785 with a little to spare: sqrt(3) / sin(0.785 / 2) is
// 4.53.
constexpr double kCornerDistance = 4.75;
// Looking straight at a face of the box, all of it lies inside the view of its near face,
// which fills the field of view 1 / tan(0.785 / 2) = 2.414 half sizes away, 3.414 from the
// centre; 3.6 leaves 7% to spare and the drawing as large as the box allows.
constexpr double kFaceDistance = 3.6;
// The corner view looks from above the left front corner toward the box's centre, along
// (1, -1, -1): turned 45 degrees toward +x and 35.26 degrees down.
constexpr double kCornerDirection = 0.57735026918962576;  // 1 / sqrt(3)
constexpr std::string_view kCornerOrientation = "-0.590284 -0.769274 -0.244504 0.987861";
// The top view looks down -y with -z (DXF north) up.
constexpr std::string_view kTopOrientation = "1 0 0 -1.570796";

using Point = std::array<double, 3>;

// Writes `value` with the frame's decimals.
void writeNumber(OutputBuffer& out, const DrawingFrame& frame, double value) {
  char* text = out.reserve(kNumberChars);
  out.commit(formatPlaces(text, value, frame.points.decimals));
}

void writePoint(OutputBuffer& out, const DrawingFrame& frame, const Point& p,
                std::string_view end) {
  writeNumber(out, frame, p[0]);
  out.write(" ");
  writeNumber(out, frame, p[1]);
  out.write(" ");
  writeNumber(out, frame, p[2]);
  out.write(end);
}

// The centre of the scale box in X3D coordinates: over the drawing's centre, half a box above
// the drawing's lowest point.
// The floor lies a five-hundredth of the half size below the lowest point, so that the grid's
// lines are not drawn in the same plane as the drawing's lowest faces, where they would flicker.
Point boxCentre(const DrawingFrame& frame) {
  constexpr double kFloorGap = 0.002;
  return {0, frame.low[2] + frame.half * (1 - kFloorGap), 0};
}

// The box's 27 points as multiples of the half size from its centre: the front face (z = h)
// and the back face (z = -h), each with its middle line; the floor grid; the front marker.
constexpr double kBoxPoints[27][3] = {
    {-1, 1, 1},     {1, 1, 1},         {-1, 0, 1},      {1, 0, 1},     {-1, -1, 1},   {1, -1, 1},
    {-1, 1, -1},    {1, 1, -1},        {-1, 0, -1},     {1, 0, -1},    {-1, -1, -1},  {1, -1, -1},
    {-0.5, -1, 1},  {0.5, -1, 1},      {-0.5, -1, -1},  {0.5, -1, -1}, {-1, -1, 0.5}, {1, -1, 0.5},
    {-1, -1, -0.5}, {1, -1, -0.5},     {-1, -1, 0},     {1, -1, 0},    {0, -1, 1},    {0, -1, -1},
    {0, 0.9, 1},    {-0.05, 0.9, 0.8}, {0.05, 0.9, 0.8}};

Point along(const Point& from, double f0, double f1, double f2, double scale) {
  return {from[0] + f0 * scale, from[1] + f1 * scale, from[2] + f2 * scale};
}

// `value` in the shortest digits that read back exactly as the same number.
template <class Number>
std::string_view shortest(char (&text)[64], Number value) {
  if (value == 0) value = 0;  // no "-0"
  return {text,
          static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text)};
}

void writeScaleBox(OutputBuffer& out, const DrawingFrame& frame) {
  const Point centre = boxCentre(frame);
  out.write(kScaleBoxStart);
  for (std::size_t i = 0; i < 27; ++i) {
    const double* f = kBoxPoints[i];
    writePoint(out, frame, along(centre, f[0], f[1], f[2], frame.half),
               i == 26 ? "'/>\r\n" : "\r\n");
  }
  out.write(kScaleBoxEnd);
  // The label at the box's top left front corner, from where it runs to the right along the
  // box's top edge, which every viewpoint shows; its letters a sixteenth of the box high, so
  // that it is about as long as half the box.
  out.write("<Transform DEF='RightHandCoord' translation='");
  writePoint(out, frame, along(centre, -1, 1, 1, frame.half), "' containerField='children'>\r\n");
  out.write("<Shape>\r\n<Text containerField='geometry' string='\"");
  char text[64];
  const char* names[3] = {"x:", " y:", " z:"};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    out.write(names[axis]);
    out.write(shortest(text, frame.extent[axis]));
  }
  out.write("\"'><FontStyle containerField='fontStyle' size='");
  writeNumber(out, frame, frame.half / 8);
  out.write("'/></Text>\r\n");
  out.write(kLabelEnd);
}

void writeViewpoint(OutputBuffer& out, const DrawingFrame& frame, const Point& position,
                    std::string_view orientation, std::string_view description) {
  out.write("<Viewpoint containerField='children' jump='true' fieldOfView='0.785' position='");
  writePoint(out, frame, position, "'");
  if (!orientation.empty()) {
    out.write(" orientation='");
    out.write(orientation);
    out.write("'");
  }
  out.write(" description='\"");
  out.write(description);
  out.write("\"'/>\r\n");
}

void writeViewpoints(OutputBuffer& out, const DrawingFrame& frame) {
  const Point centre = boxCentre(frame);
  const double distance = kFaceDistance * frame.half;
  auto front = [&] {
    writeViewpoint(out, frame, along(centre, 0, 0, 1, distance), {}, "Front/Before");
  };
  auto corner = [&] {
    const double d = kCornerDistance * frame.half * kCornerDirection;
    writeViewpoint(out, frame, along(centre, -1, 1, 1, d), kCornerOrientation, "Front2");
  };
  auto top = [&] {
    writeViewpoint(out, frame, along(centre, 0, 1, 0, distance), kTopOrientation, "Top");
  };
  if (frame.flat()) {
    top();
    front();
    corner();
  } else {
    front();
    corner();
    top();
  }
  out.write("\r\n");
}

}  // namespace

DrawingFrame DrawingFrame::of(const CornerBox& box, const CornerOrigin& origin) {
  DrawingFrame frame;
  Point middle = origin.at;
  Point size{};
  if (!box.empty()) {
    for (std::size_t a = 0; a < 3; ++a) {
      const double low = box.low[a];
      const double high = box.high[a];
      size[a] = high - low;
      middle[a] = origin.at[a] + (low + high) / 2;
    }
  }
  const double largest = std::max({size[0], size[1], size[2]});
  frame.half = largest > 0 ? largest / 2 : 1;
  // The last digit written is at most a millionth of the drawing's extent, and never coarser
  // than the fifth decimal.
  int& decimals = frame.points.decimals;
  // (A step a rounding error above the millionth, as 1e-5 against 10 * 1e-6, is not coarser.)
  const double finest = 2 * frame.half * 1.000001e-6;
  for (double step = 1e-5; decimals < kMaxDecimals && step > finest; step /= 10) ++decimals;
  for (std::size_t a = 0; a < 3; ++a) {
    char text[kNumberChars];
    const char* end = formatPlaces(text, middle[a], decimals);
    double centre = middle[a];
    std::from_chars(text, end, centre);
    frame.centre[a] = centre == 0 ? 0 : centre;
    frame.points.offset[a] = origin.at[a] - frame.centre[a];
    frame.low[a] = box.empty() ? 0 : box.low[a] + frame.points.offset[a];
    frame.high[a] = box.empty() ? 0 : box.high[a] + frame.points.offset[a];
    frame.extent[a] = toFloat(size[a]);
  }
  return frame;
}

bool DrawingFrame::flat() const { return extent[2] < 0.1f * std::max(extent[0], extent[1]); }

void writeDrawingCentre(OutputBuffer& out, const DrawingFrame& frame) {
  out.write("<meta name='DrawingCentre' content='");
  char text[64];
  for (std::size_t a = 0; a < 3; ++a) {
    if (a != 0) out.write(" ");
    out.write(shortest(text, frame.centre[a]));
  }
  out.write("'/>\r\n");
}

void writeDrawnSceneTail(OutputBuffer& out, const DrawingFrame& frame, bool scaleBox,
                         bool rotation) {
  if (scaleBox) writeScaleBox(out, frame);
  out.write("</Transform><!-- wholeObject End -->\r\n\r\n");
  writeViewpoints(out, frame);
  if (rotation) writeRotation(out);
}

}  // namespace facetor
