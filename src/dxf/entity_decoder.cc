#include "dxf/entity_decoder.h"

#include <cstddef>
#include <cstring>

#include "dxf/corner_run.h"
#include "dxf/numbers.h"

namespace facetor {
namespace {

// A corner coordinate, 10 to 13 (x), 20 to 23 (y) or 30 to 33 (z): of a face or vertex, read
// in `precision`, or, for the first corner only, the point of an INSERT or BLOCK.
void takeCoordinate(const GroupPairReader& pairs, std::int32_t code, Entity& e,
                    CornerPrecision precision) {
  const auto corner = static_cast<std::size_t>(code % 10);
  const auto axis = static_cast<std::size_t>(code / 10 - 1);
  if (e.kind == EntityKind::Face || e.kind == EntityKind::Vertex) {
    if (precision == CornerPrecision::Double) {
      pairs.real(e.corners[corner][axis]);
    } else if (float value = 0; pairs.real(value)) {
      e.corners[corner][axis] = value;
    }
    if (corner == 3) e.fourthSet = true;
  } else if ((e.kind == EntityKind::Insert || e.kind == EntityKind::Block) && corner == 0) {
    double* point[3] = {&e.point.x, &e.point.y, &e.point.z};
    pairs.real(*point[axis]);
  }
}

// The values only an INSERT reads: scale, array spacing, rotation and extrusion direction.
void takeInsertValue(const GroupPairReader& pairs, std::int32_t code, Entity& e) {
  switch (code) {
    case 41:
    case 42:
    case 43:
      pairs.real(e.scale[code - 41]);
      return;
    case 44:
      pairs.real(e.columnSpacing);
      return;
    case 45:
      pairs.real(e.rowSpacing);
      return;
    case 50:
      pairs.real(e.rotation);
      return;
    case 210:
      pairs.real(e.extrusion.x);
      return;
    case 220:
      pairs.real(e.extrusion.y);
      return;
    case 230:
      pairs.real(e.extrusion.z);
      return;
    default:
      return;
  }
}

// The twelve corner pairs at the start of `text` into `corners`, read in `precision`.
CornerRun readCorners(std::string_view text, CornerPrecision precision, double (&corners)[4][3]) {
  return readCornerRun(text, 1, [&](std::string_view line, std::size_t corner, std::size_t axis) {
    double& value = corners[corner][axis];
    if (precision == CornerPrecision::Double) {
      return readShortDouble(line.data(), line.size(), value);
    }
    float single = 0;
    if (!readShortFloat(line.data(), line.size(), single)) return false;
    value = single;
    return true;
  });
}

// Takes the corner run that starts `before` bytes into the text ahead of `pairs`, after
// `pairsBefore` pairs read from there: its corners into `e`, and the reader on after it. False,
// with nothing read and `e` as it was, where the text there is no corner run.
bool takeCornerRunAfter(GroupPairReader& pairs, std::size_t before, std::int32_t pairsBefore,
                        Entity& e, CornerPrecision precision) {
  double corners[4][3];
  const CornerRun run = readCorners(pairs.ahead().substr(before), precision, corners);
  if (run.bytes == 0) return false;
  std::memcpy(e.corners, corners, sizeof corners);
  e.fourthSet = true;
  pairs.skipAhead(before + run.bytes, pairsBefore + 12, 33, run.last);
  return true;
}

// The longest usual code line, its line end included.
constexpr std::size_t kMostUsualCodeChars = 5;

// The code on the usual code line at `p`: one to three characters, at most two blanks and then
// digits, ending in LF or CR LF, which the pair reader takes as the number of its digits. Sets
// `next` to the line after it. Negative for any other line, which is left to the pair reader.
std::int32_t usualCode(const char* p, const char*& next) {
  // One for a digit, zero for anything else.
  auto digit = [](char c) -> unsigned { return static_cast<unsigned>(c - '0') < 10; };
  // Codes are mostly written right-aligned in three characters: taken without a branch on the
  // blanks, a blank counting as a leading zero.
  const char c0 = p[0];
  const char c1 = p[1];
  const char c2 = p[2];
  const unsigned blank0 = c0 == ' ';
  const unsigned blank1 = c1 == ' ';
  if (((digit(c0) | blank0) & (digit(c1) | (blank1 & blank0)) & digit(c2)) != 0) {
    const std::size_t cr = p[3] == '\r';
    if (p[3 + cr] != '\n') return -1;
    next = p + 4 + cr;
    return (blank0 ? 0 : c0 - '0') * 100 + (blank1 ? 0 : c1 - '0') * 10 + (c2 - '0');
  }
  std::size_t i = 0;
  while (i < 2 && p[i] == ' ') ++i;
  const std::size_t first = i;
  std::int32_t code = 0;
  for (; i < 3 && digit(p[i]) != 0; ++i) code = code * 10 + (p[i] - '0');
  if (i == first) return -1;
  i += p[i] == '\r';
  if (p[i] != '\n') return -1;
  next = p + i + 1;
  return code;
}

bool isCornerCode(std::int32_t code) { return code >= 10 && code <= 33 && code % 10 <= 3; }

// True for a code whose value a face leaves as it is (a handle, an owner, a subclass marker, a
// line type and the like): takeValue takes nothing from it into a face. Codes 0 and 2, which
// the reader looks at whatever the entity, are not among them.
bool passedOverByFace(std::int32_t code) {
  return code != 0 && code != 2 && !isCommonCode(code) && !(code >= 70 && code <= 74) &&
         !isCornerCode(code);
}
}  // namespace

std::string_view trimmedName(std::string_view name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  return name;
}

EntityKind kindOf(std::string_view name) {
  name = trimmedName(name);
  if (name == "3DFACE") return EntityKind::Face;
  if (name == "INSERT") return EntityKind::Insert;
  if (name == "POLYLINE") return EntityKind::Polyline;
  if (name == "VERTEX") return EntityKind::Vertex;
  if (name == "SEQEND") return EntityKind::Seqend;
  if (name == "MESH") return EntityKind::Mesh;
  if (name == "BLOCK") return EntityKind::Block;
  if (name == "ENDBLK" || name == "ENDSEC") return EntityKind::EndBlock;
  if (name == "LAYER") return EntityKind::Layer;
  if (name == "EOF") return EntityKind::End;
  return EntityKind::Other;
}

bool takeCornerRun(GroupPairReader& pairs, Entity& e, CornerPrecision precision) {
  return takeCornerRunAfter(pairs, 0, 0, e, precision);
}

bool takeFaceRun(GroupPairReader& pairs, Entity& e, LayerTable& layers, CornerPrecision precision) {
  const std::string_view text = pairs.ahead();
  const char* p = text.data();
  const char* const end = p + text.size();
  std::int32_t layer = e.layer;
  bool colorSet = e.colorSet;
  std::int32_t color = e.color;
  std::int32_t pairsRead = 0;
  for (;;) {
    if (end - p < static_cast<std::ptrdiff_t>(kMostUsualCodeChars + kCornerRunValueChars)) {
      return false;
    }
    const char* valueLine = nullptr;
    const std::int32_t code = usualCode(p, valueLine);
    if (code == 10) break;
    if (code < 0 || !(code == 8 || code == 62 || passedOverByFace(code))) return false;
    const char* lineFeed = lineFeedInCornerValue(valueLine);
    if (lineFeed == nullptr) return false;
    std::string_view value(valueLine, static_cast<std::size_t>(lineFeed - valueLine));
    if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
    if (code == 8) {
      layer = layers.idOf(value);
    } else if (code == 62) {
      colorSet = readInt(value, color);
    }
    p = lineFeed + 1;
    ++pairsRead;
  }
  const auto before = static_cast<std::size_t>(p - text.data());
  if (!takeCornerRunAfter(pairs, before, pairsRead, e, precision)) return false;
  e.layer = layer;
  e.colorSet = colorSet;
  e.color = color;
  return true;
}

void takeValue(const GroupPairReader& pairs, Entity& e, LayerTable& layers,
               CornerPrecision precision) {
  const std::int32_t code = pairs.code();
  switch (code) {
    case 2:
      if (e.kind == EntityKind::Insert || e.kind == EntityKind::Block ||
          e.kind == EntityKind::Layer) {
        e.name = pairs.text();
      }
      return;
    case 8:
      if (e.kind != EntityKind::Other && e.kind != EntityKind::Layer) {
        e.layer = layers.idOf(pairs.text());
      }
      return;
    case 62:
      e.colorSet = pairs.integer(e.color);
      return;
    case 67: {
      std::int32_t space = 0;
      e.paperSpace = pairs.integer(space) && space == 1;
      return;
    }
    case 70:
      e.flagsSet = pairs.integer(e.flags);
      return;
    case 71:
    case 72:
    case 73:
    case 74: {
      const auto i = static_cast<std::size_t>(code - 71);
      e.intSet[i] = pairs.integer(e.ints[i]);
      return;
    }
    case 10:
    case 11:
    case 12:
    case 13:
    case 20:
    case 21:
    case 22:
    case 23:
    case 30:
    case 31:
    case 32:
    case 33:
      takeCoordinate(pairs, code, e, precision);
      return;
    default:
      if (e.kind == EntityKind::Insert) takeInsertValue(pairs, code, e);
      return;
  }
}

}  // namespace facetor
