#pragma once

// The entity decoder of the reader of any layout: the group pairs of an entity, one at a time,
// into the record of the values that matter to the reader.

#include <cstdint>
#include <string>
#include <string_view>

#include "dxf/group_pairs.h"
#include "dxf/layer_table.h"
#include "dxf/placement_geometry.h"

namespace facetor {

/// What an entity (or table entry, or section marker) is to the reader.
enum class EntityKind {
  Other,
  Face,
  Insert,
  Polyline,
  Vertex,
  Seqend,
  Mesh,
  Block,
  EndBlock,  // ENDBLK, or the end of a section, which closes a block that lacks its ENDBLK
  Layer,
  End
};

/// An entity name as its kind is told: without the blanks and tabs around it.
std::string_view trimmedName(std::string_view name);

/// The kind of the entity a code-0 pair with the value `name` starts.
EntityKind kindOf(std::string_view name);

/// The values of the entity being read, as far as they matter. reset() sets each of them as
/// its initializer does.
struct Entity {
  EntityKind kind = EntityKind::Other;
  std::int32_t line = 0;     // where its code-0 pair stands: line, or pair count (binary)
  std::int64_t offset = -1;  // and byte offset (binary)
  std::string name;          // 2: the block of an INSERT or BLOCK, the name of a LAYER
  std::int32_t layer = 0;    // 8
  bool colorSet = false;
  std::int32_t color = kColorByLayer;  // 62
  bool paperSpace = false;             // 67 is 1
  std::int32_t flags = 0;              // 70
  bool flagsSet = false;
  std::int32_t ints[4] = {};  // 71 to 74
  bool intSet[4] = {};
  double corners[4][3] = {};  // 10 to 33 of a 3DFACE or VERTEX
  bool fourthSet = false;
  Vec point;  // 10 to 30 of an INSERT or BLOCK
  double scale[3] = {1, 1, 1};
  double rotation = 0;
  double columnSpacing = 0;
  double rowSpacing = 0;
  Vec extrusion{0, 0, 1};

  /// The color rule of the entity: its own, or by layer.
  std::int32_t colorRule() const { return colorSet ? color : kColorByLayer; }

  /// Back to the values of a new entity of kind `k`; the name keeps its room.
  void reset(EntityKind k) {
    // Field by field, as a new one holds them: assigning a new one would build it aside and
    // copy it over with string instructions, slow to start, for every entity read.
    kind = k;
    line = 0;
    offset = -1;
    layer = 0;
    colorSet = false;
    color = kColorByLayer;
    paperSpace = false;
    flags = 0;
    flagsSet = false;
    for (std::size_t i = 0; i < 4; ++i) {
      ints[i] = 0;
      intSet[i] = false;
      corners[i][0] = corners[i][1] = corners[i][2] = 0;
    }
    fourthSet = false;
    point = Vec{};
    scale[0] = scale[1] = scale[2] = 1;
    rotation = 0;
    columnSpacing = 0;
    rowSpacing = 0;
    extrusion = Vec{0, 0, 1};
    name.clear();
  }
};

/// True for the codes every entity takes the same way, a MESH too: layer, color and space.
inline bool isCommonCode(std::int32_t code) { return code == 8 || code == 62 || code == 67; }

/// How the corners of faces and vertices are read: as the nearest float, or as the nearest
/// double (for corners kept relative to an origin near the drawing).
enum class CornerPrecision { Single, Double };

/// Takes the value of the current pair of `pairs` into `e`: layers by their number in
/// `layers`, corners in `precision`; a value that is not a number leaves the default.
void takeValue(const GroupPairReader& pairs, Entity& e, LayerTable& layers,
               CornerPrecision precision);

/// Takes the twelve corner pairs of a face at once when they come next in `pairs`, as the
/// usual text drawing writes them (codes 10 to 33 in order, each right-aligned in at most three
/// characters, and short numbers), into `e` as takeValue would take them one by one. False,
/// with nothing read and `e` as it was, for any other text and for a binary drawing.
bool takeCornerRun(GroupPairReader& pairs, Entity& e, CornerPrecision precision);

/// Takes the pairs of a face that has just started, up to and with its corner run, at once when
/// they come next in `pairs` as the usual text drawing writes them: pairs whose values a face
/// passes over (its handle, owner, subclass markers and the like), its layer and its color,
/// each on a usual code line and a short value line, then the corner run as takeCornerRun
/// reads it. Into `e` as takeValue would take them one by one; false, with nothing read and
/// `e` as it was, for any other text and for a binary drawing.
bool takeFaceRun(GroupPairReader& pairs, Entity& e, LayerTable& layers, CornerPrecision precision);

}  // namespace facetor
