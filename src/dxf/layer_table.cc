/*
 * Gives layer "0" number 0 and stores what a LAYER entry says, keeping each color from 1 to 255.
 */
#include "dxf/layer_table.h"

namespace facetor {

LayerTable::LayerTable() {
  ids_.emplace("0", 0);
  layers_.emplace_back();
}

void LayerTable::describe(std::string_view name, std::int32_t colorValue, std::int32_t flags) {
  ++descriptions_;
  Layer& layer = layers_[static_cast<std::size_t>(idOf(name))];
  std::int32_t color = colorValue;
  layer.off = color < 0;
  layer.frozen = (flags & kLayerFrozenFlag) != 0;
  // -5 becomes 5, -300 the default 7; the test comes first because negating the least int32 would
  // overflow.
  if (color < 0) color = color < -255 ? kDefaultColor : -color;
  layer.color = color >= 1 && color <= 255 ? color : kDefaultColor;
}

}  // namespace facetor
