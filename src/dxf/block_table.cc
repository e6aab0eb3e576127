/*
 * Stores block definitions as ordered items, either runs of triangles or inserts, and turns
 * inserts into placed triangles sorted by color. Content goes to the block last begun, so
 * beginDefinition has to come before addTriangle and addInsert. Counting then sums what a block
 * gives with its nested inserts, finds undefined and recursive blocks, and keeps each finished sum
 * in the block. Placing relies on an earlier successful count, since expand looks for neither
 * fault and reads the stored sums.
 */
#include "dxf/block_table.h"

namespace facetor {

// Dividing the cap first keeps the product from overflowing: with a cap of 100 and a = 30, any b
// above 3 gives the cap. The test for zero guards that division.
std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kExpansionCountCap / a) return kExpansionCountCap;
  return std::min(a * b, kExpansionCountCap);
}

std::int32_t BlockTable::idOf(std::string_view name) { return findOrAdd(ids_, blocks_, name); }

// An id can exist before its block is defined, so `defined` is kept apart from it. It must be read
// before it is set, or a first definition would count as passed over.
void BlockTable::beginDefinition(std::string_view name, const Vec& base) {
  const std::int32_t id = idOf(name);
  Block& block = at(id);
  definition_ = block.defined ? Definition::PassedOver : Definition::Open;
  open_ = id;
  block.defined = true;
  block.base = base;
}

// Neighboring triangles with the same color rule and layer share one run: layers 3, 3, 5 give runs
// starting at 0 and 2. An insert ends a run, which keeps drawing order. The caller fills in the
// returned corners.
float* BlockTable::addTriangle(std::int32_t colorRule, std::int32_t layer) {
  Block& block = at(open_);
  if (block.items.empty() || block.items.back().isInsert ||
      block.items.back().colorRule != colorRule || block.items.back().layer != layer) {
    Item run;
    run.first = block.triangles.size();
    run.colorRule = colorRule;
    run.layer = layer;
    block.items.push_back(run);
  }
  ++block.items.back().count;
  ++block.ownTriangles;
  return block.triangles.add();
}

void BlockTable::addInsert(const InsertRecord& insert) {
  Item item;
  item.isInsert = true;
  item.insert = static_cast<std::int32_t>(inserts_.size());
  inserts_.push_back(insert);
  at(open_).items.push_back(item);
}

BlockCount BlockTable::count(const InsertRecord& insert) {
  if (!at(insert.block).defined) return {BlockCount::Outcome::UndefinedBlock, &insert};
  if (at(insert.block).state == Block::State::Counted) return {};
  return countFrom(insert.block);
}

// Counts block `root` and the blocks it inserts, depth first with a stack of its own, so that
// no depth of nesting can exhaust the program's stack.
BlockCount BlockTable::countFrom(std::int32_t root) {
  std::vector<CountFrame> stack;
  auto enter = [&](std::int32_t id) {
    at(id).state = Block::State::Visiting;
    stack.push_back({id, 0, at(id).ownTriangles});
  };
  // Blocks still on the stack go back to Unvisited, or a later count would take them for
  // recursive. Finished blocks keep their sums.
  auto stop = [&](BlockCount::Outcome outcome, const InsertRecord& insert) {
    for (const CountFrame& frame : stack) at(frame.block).state = Block::State::Unvisited;
    return BlockCount{outcome, &insert};
  };
  enter(root);
  while (!stack.empty()) {
    CountFrame& frame = stack.back();
    const Block& block = at(frame.block);
    if (frame.item == block.items.size()) {
      finishCount(stack);
      continue;
    }
    const Item& item = block.items[frame.item];
    // The block's own triangles entered the sum when its frame was pushed.
    if (!item.isInsert) {
      ++frame.item;
      continue;
    }
    const InsertRecord& insert = insertOf(item);
    const Block& child = at(insert.block);
    if (!child.defined) return stop(BlockCount::Outcome::UndefinedBlock, insert);
    switch (child.state) {
      case Block::State::Counted:
        frame.countInsert(child, insert);
        break;
      case Block::State::Visiting:
        // A block being visited is still on the stack, so this insert places it inside itself.
        return stop(BlockCount::Outcome::RecursiveBlock, insert);
      case Block::State::Unvisited:
        // The frame's item stays on this insert, because finishCount looks it up there once the
        // child is done. The push may move the frames, so `frame` is not used after it.
        enter(insert.block);
        break;
    }
  }
  return {};
}

// The block on top of `stack` has all its items counted: it leaves the stack, and its parent
// counts the insert that placed it.
void BlockTable::finishCount(std::vector<CountFrame>& stack) {
  Block& block = at(stack.back().block);
  block.expanded = stack.back().sum;
  block.state = Block::State::Counted;
  stack.pop_back();
  if (stack.empty()) return;
  CountFrame& parent = stack.back();
  parent.countInsert(block, insertOf(at(parent.block).items[parent.item]));
}

// Each block without a finished count adds its own triangles once, nested inserts not multiplied
// in.
std::uint64_t BlockTable::unplacedTriangles() const {
  std::uint64_t triangles = 0;
  for (const Block& block : blocks_) {
    if (block.state != Block::State::Counted) triangles += block.ownTriangles;
  }
  return triangles;
}

void BlockTable::placeCopies(const InsertRecord& insert, std::int32_t color,
                             TrianglesByColor& out) const {
  const Vec& base = at(insert.block).base;
  for (std::int32_t row = 0; row < insert.rows; ++row) {
    for (std::int32_t column = 0; column < insert.columns; ++column) {
      expand(insert.block, insert.placement.copyAt(base, row, column), color, insert.layer, out);
    }
  }
}

// Places the content of block `root` by `place`; its by-block entities take `blockColor` and
// its entities on layer 0 take `layer`. Nested blocks are walked with a stack of their own, so
// that no depth of nesting can exhaust the program's stack.
void BlockTable::expand(std::int32_t root, const Affine& place, std::int32_t blockColor,
                        std::int32_t layer, TrianglesByColor& out) const {
  struct Frame {
    std::int32_t block;
    std::size_t item;
    std::int64_t copy;
    Affine place;
    std::int32_t color;
    std::int32_t layer;
  };
  std::vector<Frame> stack;
  stack.push_back({root, 0, 0, place, blockColor, layer});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const Block& block = at(frame.block);
    if (frame.item == block.items.size()) {
      stack.pop_back();
      continue;
    }
    const Item& item = block.items[frame.item];
    const std::int32_t itemLayer = item.isInsert ? insertOf(item).layer : item.layer;
    const std::int32_t effectiveLayer = itemLayer == 0 ? frame.layer : itemLayer;
    // An insert is dropped only when its layer is frozen; if merely off, the block's entities on
    // other layers still show, while those on layer 0 inherit the off layer and are hidden.
    if (item.isInsert ? layers_.frozen(effectiveLayer) : layers_.hidden(effectiveLayer)) {
      ++frame.item;
      continue;
    }
    if (!item.isInsert) {
      const std::int32_t color = layers_.colorOf(item.colorRule, effectiveLayer, frame.color);
      TriangleList& list = out.byColor[static_cast<std::size_t>(color)];
      for (std::int64_t i = 0; i < item.count; ++i) {
        float* triangle = list.add();
        placeTriangle(block.triangles.at(item.first + i), frame.place, out.origin, triangle);
        out.addCorners(triangle, 3);
      }
      out.triangles += item.count;
      ++frame.item;
      continue;
    }
    const InsertRecord& insert = insertOf(item);
    // A block without triangles is not walked: its copies could be countless.
    if (frame.copy == static_cast<std::int64_t>(insert.copies()) ||
        at(insert.block).expanded == 0) {
      // The next insert of this block must start at its first copy.
      frame.copy = 0;
      ++frame.item;
      continue;
    }
    // Copies run row by row: with 3 columns, copy 4 is row 1, column 1.
    const auto row = static_cast<std::int32_t>(frame.copy / insert.columns);
    const auto column = static_cast<std::int32_t>(frame.copy % insert.columns);
    // Advanced before the push, which may move the frames and leave `frame` dangling.
    ++frame.copy;
    const Affine local = insert.placement.copyAt(at(insert.block).base, row, column);
    stack.push_back({insert.block, 0, 0, frame.place.after(local),
                     layers_.colorOf(insert.colorRule, effectiveLayer, frame.color),
                     effectiveLayer});
  }
}

}  // namespace facetor
