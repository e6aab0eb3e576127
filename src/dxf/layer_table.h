#pragma once

// The layers of a drawing, for the reader of any layout: each one's color and whether its
// faces show, and the color rules that give a face its color index.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dxf/name_map.h"

namespace facetor {

/// Color rules of an entity (group 62): an index from 1 to 255, or one of these.
inline constexpr std::int32_t kColorByBlock = 0;
inline constexpr std::int32_t kColorByLayer = 256;
/// The color of a layer without one, and of by-block faces placed outside any block.
inline constexpr std::int32_t kDefaultColor = 7;
/// The flag of a LAYER (group 70) for a frozen layer.
inline constexpr std::int32_t kLayerFrozenFlag = 1;

class LayerTable {
 public:
  /// Layer "0" is there from the start, as number 0.
  LayerTable();

  /// The number of the layer named `name`, a new layer with the default color if unknown.
  std::int32_t idOf(std::string_view name) {
    // Every entity names its layer, mostly one of a few: their names as last written are
    // looked up first, in a slot picked by length and last character.
    if (name.size() <= Recent::kChars) {
      const auto last = static_cast<unsigned char>(name.empty() ? 0 : name.back());
      Recent& recent = recent_[(name.size() + last) % kRecent];
      if (recent.length == name.size() && std::string_view(recent.name, recent.length) == name) {
        return recent.id;
      }
      const std::int32_t id = findOrAdd(ids_, layers_, name);
      name.copy(recent.name, name.size());
      recent.length = name.size();
      recent.id = id;
      return id;
    }
    return findOrAdd(ids_, layers_, name);
  }

  /// Sets a LAYER table entry's color value (negative: the layer is off, its color the
  /// magnitude) and flags.
  void describe(std::string_view name, std::int32_t colorValue, std::int32_t flags);

  /// How many LAYER entries were described so far. A copy of the table shows and colors faces
  /// as the table does while the count stays the same: the layers either one adds later are
  /// undescribed, with the default color.
  std::int64_t descriptions() const { return descriptions_; }

  /// A layer's own faces are left out when it is off or frozen.
  bool hidden(std::int32_t layer) const {
    const Layer& l = layers_[static_cast<std::size_t>(layer)];
    return l.off || l.frozen;
  }
  /// A block placed on a layer that is off still shows its faces on other layers; a frozen
  /// layer hides the whole placement, as CAD programs do.
  bool frozen(std::int32_t layer) const { return layers_[static_cast<std::size_t>(layer)].frozen; }

  /// The color index (1 to 255) of a face with color rule `rule` on `layer`, where by-block
  /// takes `blockColor`.
  std::int32_t colorOf(std::int32_t rule, std::int32_t layer, std::int32_t blockColor) const {
    if (rule >= 1 && rule <= 255) return rule;
    if (rule == kColorByBlock) return blockColor;
    return layers_[static_cast<std::size_t>(layer)].color;
  }

 private:
  struct Layer {
    std::int32_t color = kDefaultColor;
    bool off = false;     // its faces are left out
    bool frozen = false;  // its faces and the blocks placed on it are left out
  };

  // A name looked up lately, exactly as written, and its number.
  struct Recent {
    static constexpr std::size_t kChars = 22;
    char name[kChars];
    std::size_t length = kChars + 1;  // none yet
    std::int32_t id = 0;
  };
  static constexpr std::size_t kRecent = 16;

  NameMap ids_;
  std::vector<Layer> layers_;
  Recent recent_[kRecent];
  std::int64_t descriptions_ = 0;
};

}  // namespace facetor
