#pragma once

// The block table of the reader of any layout: the block definitions with their triangles and
// inserts, the graph of inserts between them, the count of what placing a block expands to
// (which finds blocks that insert themselves and inserts of blocks never defined), and the
// expansion of a placement into triangles. It reads no drawing: its content is added to it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dxf/any_layout_reader.h"
#include "dxf/layer_table.h"
#include "dxf/name_map.h"
#include "dxf/placement_geometry.h"
#include "dxf/triangle_list.h"

namespace facetor {

/// Expansion counts stop growing here, far beyond the triangle limit and far below overflow.
inline constexpr std::uint64_t kExpansionCountCap = std::uint64_t{1} << 40;

/// a times b, saturated at kExpansionCountCap.
std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b);

/// A block reference: which block goes where, how often, and where the drawing says so.
struct InsertRecord {
  std::int32_t block = 0;
  std::int32_t colorRule = kColorByLayer;
  std::int32_t layer = 0;
  Placement placement;
  std::int32_t columns = 1;
  std::int32_t rows = 1;
  std::int32_t line = 0;
  std::int64_t offset = -1;

  std::uint64_t copies() const {
    return static_cast<std::uint64_t>(std::max(columns, 0)) *
           static_cast<std::uint64_t>(std::max(rows, 0));
  }
};

/// How counting the expansion of an insert ended, and at which insert it stopped.
struct BlockCount {
  enum class Outcome { Counted, UndefinedBlock, RecursiveBlock };
  Outcome outcome = Outcome::Counted;
  const InsertRecord* stoppedAt = nullptr;  // the insert of the undefined or recursive block
};

class BlockTable {
 public:
  /// Expansion shows and colors faces by `layers`, which must outlive the table.
  explicit BlockTable(const LayerTable& layers) : layers_(layers) {}

  /// The number of the block named `name`, a new, not yet defined block if unknown.
  std::int32_t idOf(std::string_view name);

  /// Starts the definition of block `name` with base point `base`. A second definition under
  /// the same name is passed over (its base point still replaces the first one's).
  void beginDefinition(std::string_view name, const Vec& base);
  void endDefinition() { definition_ = Definition::None; }
  /// True while a definition takes content.
  bool defining() const { return definition_ == Definition::Open; }
  /// True while a second definition of a block is being passed over.
  bool passingOver() const { return definition_ == Definition::PassedOver; }

  /// Room for one triangle (nine floats) of the block being defined, with color rule
  /// `colorRule` on `layer`.
  float* addTriangle(std::int32_t colorRule, std::int32_t layer);
  /// Adds an insert to the block being defined.
  void addInsert(const InsertRecord& insert);

  /// Counts what `insert` expands to, if every block it needs is defined and none inserts
  /// itself. Counts once per block; a failed count can be tried again. A failure may name
  /// `insert` itself as where it stopped.
  BlockCount count(const InsertRecord& insert);
  /// The triangles one placement of counted block `block` gives, nested blocks included, and
  /// one more for every insert met on the way (so that inserts of empty or hidden blocks
  /// count toward the limit too).
  std::uint64_t expandedSize(std::int32_t block) const { return at(block).expanded; }

  /// The triangles of the blocks that no insert counted so far reaches.
  std::uint64_t unplacedTriangles() const;

  /// Places every copy of counted `insert` into `out`: its by-block faces take `color`.
  void placeCopies(const InsertRecord& insert, std::int32_t color, TrianglesByColor& out) const;

 private:
  // A part of a block's content: a run of its triangles sharing color and layer, or an insert.
  struct Item {
    bool isInsert = false;
    std::int32_t insert = 0;
    std::int64_t first = 0;
    std::int64_t count = 0;
    std::int32_t colorRule = kColorByLayer;
    std::int32_t layer = 0;
  };
  struct Block {
    enum class State { Unvisited, Visiting, Counted };
    bool defined = false;
    Vec base;
    TriangleList triangles;
    std::vector<Item> items;
    std::uint64_t ownTriangles = 0;
    State state = State::Unvisited;
    std::uint64_t expanded = 0;
  };
  // What the block being read is: none, one being defined, or a second definition.
  enum class Definition { None, Open, PassedOver };
  // A block being counted: the next of its items, and the sum of those before.
  struct CountFrame {
    std::int32_t block;
    std::size_t item;
    std::uint64_t sum;

    // Counts the insert at `item`, of a counted block: itself and what its copies expand to.
    void countInsert(const Block& child, const InsertRecord& insert) {
      sum = std::min(sum + 1 + saturatingProduct(child.expanded, insert.copies()),
                     kExpansionCountCap);
      ++item;
    }
  };

  Block& at(std::int32_t id) { return blocks_[static_cast<std::size_t>(id)]; }
  const Block& at(std::int32_t id) const { return blocks_[static_cast<std::size_t>(id)]; }
  const InsertRecord& insertOf(const Item& item) const {
    return inserts_[static_cast<std::size_t>(item.insert)];
  }
  BlockCount countFrom(std::int32_t root);
  void finishCount(std::vector<CountFrame>& stack);
  void expand(std::int32_t root, const Affine& place, std::int32_t blockColor, std::int32_t layer,
              TrianglesByColor& out) const;

  const LayerTable& layers_;
  NameMap ids_;
  std::vector<Block> blocks_;
  std::vector<InsertRecord> inserts_;  // the inserts inside blocks
  Definition definition_ = Definition::None;
  std::int32_t open_ = 0;  // the block being defined, when the definition is Open
};

}  // namespace facetor
