#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace facetor::tools {

struct Corner {
  float x = 0;
  float y = 0;
  float z = 0;
};

/// Writes DXF text in the layout facetor reads: a header section, an ENTITIES section of
/// 3DFACEs (name, layer pair, 62 pair, twelve corner pairs) and the closing EOF pair.
class DxfWriter {
 public:
  explicit DxfWriter(bool crlf = true) : lineEnd_(crlf ? "\r\n" : "\n") {}

  /// The opening of the file: the ENTITIES section starts.
  DxfWriter& begin() { return pair("0", "SECTION").pair("2", "ENTITIES"); }

  DxfWriter& face(std::int32_t color, const std::array<Corner, 4>& corners,
                  std::string_view layer = "0") {
    pair("0", "3DFACE").pair("8", layer);
    char number[32];
    auto end = std::to_chars(number, number + sizeof number, color).ptr;
    pair("62", std::string_view(number, static_cast<std::size_t>(end - number)));
    for (int i = 0; i < 4; ++i) {
      const Corner& c = corners[static_cast<std::size_t>(i)];
      coordinate(10 + i, c.x).coordinate(20 + i, c.y).coordinate(30 + i, c.z);
    }
    return *this;
  }

  /// The corner codes of a face, in the order the fixed layout writes them.
  static constexpr std::array<std::string_view, 12> kCornerCodes = {
      "10", "20", "30", "11", "21", "31", "12", "22", "32", "13", "23", "33"};

  /// A 3DFACE written as given, to show how broken or unusual faces are read: the name and
  /// layer pairs, the pair `line5`/`line6` (left out when both are empty; "62" and the color
  /// in the fixed layout), then a pair for each of `codes` whose values are `values` in turn,
  /// the last value repeated when fewer are given.
  template <class Codes = std::array<std::string_view, 12>>
  DxfWriter& rawFace(std::string_view line5, std::string_view line6,
                     std::initializer_list<std::string_view> values, const Codes& codes = kCornerCodes) {
    pair("0", "3DFACE").pair("8", "0");
    if (!line5.empty() || !line6.empty()) pair(line5, line6);
    auto value = values.begin();
    for (std::string_view code : codes) {
      pair(code, value == values.end() ? std::string_view("0") : *value);
      if (value + 1 < values.end()) ++value;
    }
    return *this;
  }

  /// The end of the section and of the file.
  DxfWriter& end() { return pair("0", "ENDSEC").pair("0", "EOF"); }

  DxfWriter& line(std::string_view text) {
    text_.append(text).append(lineEnd_);
    return *this;
  }
  DxfWriter& pair(std::string_view code, std::string_view value) { return line(code).line(value); }

  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

  /// Writes the text built so far to `file` and clears it; the buffer keeps its capacity.
  /// False when the file took fewer bytes.
  bool flushTo(std::FILE* file) {
    bool written = std::fwrite(text_.data(), 1, text_.size(), file) == text_.size();
    text_.clear();
    return written;
  }

 private:
  DxfWriter& coordinate(int code, float value) {
    char number[64];
    auto codeEnd = std::to_chars(number, number + sizeof number, code).ptr;
    line(std::string_view(number, static_cast<std::size_t>(codeEnd - number)));
    auto valueEnd =
        std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 4).ptr;
    return line(std::string_view(number, static_cast<std::size_t>(valueEnd - number)));
  }

  std::string_view lineEnd_;
  std::string text_;
};

/// What writeDrawing produces.
struct DrawingOptions {
  std::uint64_t faces = 1000;     // the number of faces, when targetBytes is 0
  std::uint64_t targetBytes = 0;  // not 0: faces are added until the file is about this size
  std::int32_t colors = 8;        // distinct colors, 1 to 255, taken in turn face by face
  bool spreadColors = false;      // colors spread over 1 to 255 instead of 1 to `colors`
  bool crlf = true;
  std::uint64_t seed = 1;
};

/// The splitmix64 sequence: well-mixed 64-bit numbers from any seed, the same on every platform.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t operator()() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

/// What writeDrawing wrote.
struct DrawingSummary {
  bool ok = false;  // false when the file did not take every byte
  std::uint64_t faces = 0;
  std::int32_t colors = 0;  // distinct colors written
  std::uint64_t bytes = 0;
};

/// The color of the faces that take palette entry `index` (0 to options.colors - 1).
inline std::int32_t paletteColor(const DrawingOptions& options, std::int32_t index) {
  if (!options.spreadColors || options.colors < 2) return index + 1;
  return 1 + static_cast<std::int32_t>(std::int64_t{index} * 254 / (options.colors - 1));
}

/// Streams a drawing of 3DFACEs to `file` through a buffer of about a megabyte, so memory
/// stays the same whatever the size of the drawing. The faces take the colors of the palette
/// in turn and cycle through the layers "0", "WALLS", "0" and "ROOF-2". Their coordinates are
/// pseudo-random values of -1000 to 1000 with four decimals, a sixteenth of them 0, drawn from
/// `seed`; a quarter of the faces lie flat at z 0.0, and a quarter are triangles whose fourth
/// corner repeats the third. `colors` outside 1 to 255 writes nothing and is not ok.
inline DrawingSummary writeDrawing(std::FILE* file, const DrawingOptions& options) {
  constexpr std::size_t kFlushSize = std::size_t{1} << 20;
  constexpr std::string_view kLayers[] = {"0", "WALLS", "0", "ROOF-2"};
  DrawingSummary summary;
  if (options.colors < 1 || options.colors > 255) return summary;
  const std::uint64_t trailerBytes = DxfWriter(options.crlf).end().text().size();

  SplitMix64 draw(options.seed);
  auto coordinate = [&draw] {
    std::uint64_t bits = draw();
    if ((bits & 15u) == 0) return 0.0f;
    auto tenThousandths = static_cast<std::int64_t>((bits >> 8) % 20'000'001u) - 10'000'000;
    return static_cast<float>(static_cast<double>(tenThousandths) / 10000.0);
  };

  DxfWriter writer(options.crlf);
  writer.begin();
  bool ok = true;
  for (;;) {
    if (options.targetBytes != 0) {
      if (summary.bytes + writer.text().size() + trailerBytes >= options.targetBytes) break;
    } else if (summary.faces == options.faces) {
      break;
    }
    std::array<Corner, 4> corners;
    for (Corner& c : corners) c = {coordinate(), coordinate(), coordinate()};
    switch (draw() & 3u) {
      case 0:  // flat
        for (Corner& c : corners) c.z = 0.0f;
        break;
      case 1:  // a triangle
        corners[3] = corners[2];
        break;
      default:
        break;
    }
    auto slot =
        static_cast<std::int32_t>(summary.faces % static_cast<std::uint64_t>(options.colors));
    writer.face(paletteColor(options, slot), corners, kLayers[summary.faces % 4]);
    ++summary.faces;
    if (writer.text().size() >= kFlushSize) {
      summary.bytes += writer.text().size();
      ok = writer.flushTo(file) && ok;
    }
  }
  writer.end();
  summary.bytes += writer.text().size();
  ok = writer.flushTo(file) && ok;
  summary.ok = ok;
  summary.colors = static_cast<std::int32_t>(
      std::min<std::uint64_t>(summary.faces, static_cast<std::uint64_t>(options.colors)));
  return summary;
}

/// A drawing in the layout of today's CAD programs: a header, a LAYER table giving each of the
/// colors a layer, and a block PART of kPartFaces faces on layer 0 with no color; the entities
/// carry handles (5), owners (330) and subclass markers (100) and no color (62), so each face
/// takes its layer's color, and every kInsertEvery-th entity is an INSERT of PART, moved only,
/// on a layer of its own. `fixedTwin`, when given, receives the same faces, block faces placed,
/// in the fixed layout with their colors, for comparing the two readers.
inline constexpr int kPartFaces = 8;
inline constexpr int kInsertEvery = 8;

inline DrawingSummary writeModernDrawing(std::FILE* file, const DrawingOptions& options,
                                         std::FILE* fixedTwin = nullptr) {
  constexpr std::size_t kFlushSize = std::size_t{1} << 20;
  DrawingSummary summary;
  if (options.colors < 1 || options.colors > 255) return summary;
  SplitMix64 draw(options.seed);
  auto coordinate = [&draw] {
    auto tenThousandths = static_cast<std::int64_t>(draw() % 2'000'001u) - 1'000'000;
    return static_cast<float>(static_cast<double>(tenThousandths) / 10000.0);
  };
  // Each number its own string: two of them go into one pair.
  auto text = [](auto value) {
    char digits[32];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
  };
  auto fixed4 = [](float value) {
    char digits[64];
    char* end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4).ptr;
    return std::string(digits, end);
  };
  std::uint64_t handle = 0x100;
  auto hex = [&handle] {
    char digits[32];
    char* end = std::to_chars(digits, digits + sizeof digits, handle++, 16).ptr;
    return std::string(digits, end);
  };
  auto layerName = [&text](std::int32_t slot) {
    std::string name = text(slot);
    name.insert(name.begin(), 'L');
    return name;
  };
  DxfWriter writer(options.crlf);
  DxfWriter twin(options.crlf);
  auto corners = [&](const std::array<Corner, 4>& c) {
    for (int i = 0; i < 4; ++i) {
      const Corner& k = c[static_cast<std::size_t>(i)];
      writer.pair(text(10 + i), fixed4(k.x)).pair(text(20 + i), fixed4(k.y));
      writer.pair(text(30 + i), fixed4(k.z));
    }
  };
  auto randomFace = [&] {
    std::array<Corner, 4> c;
    for (Corner& k : c) k = {coordinate(), coordinate(), coordinate()};
    if ((draw() & 3u) == 1) c[3] = c[2];
    return c;
  };

  writer.pair("0", "SECTION").pair("2", "HEADER").pair("9", "$ACADVER").pair("1", "AC1032");
  writer.pair("9", "$HANDSEED").pair("5", "FFFFFFF").pair("0", "ENDSEC");
  writer.pair("0", "SECTION").pair("2", "TABLES").pair("0", "TABLE").pair("2", "LAYER");
  writer.pair("5", hex()).pair("330", "0").pair("100", "AcDbSymbolTable").pair("70", "256");
  for (std::int32_t slot = 0; slot < options.colors; ++slot) {
    writer.pair("0", "LAYER").pair("5", hex()).pair("330", "2").pair("100", "AcDbSymbolTableRecord");
    writer.pair("100", "AcDbLayerTableRecord").pair("2", layerName(slot)).pair("70", "0");
    writer.pair("62", text(paletteColor(options, slot))).pair("6", "Continuous");
    writer.pair("370", "-3").pair("390", "F");
  }
  writer.pair("0", "ENDTAB").pair("0", "ENDSEC");

  std::array<std::array<Corner, 4>, kPartFaces> part;
  writer.pair("0", "SECTION").pair("2", "BLOCKS");
  writer.pair("0", "BLOCK").pair("5", hex()).pair("330", "1F").pair("100", "AcDbEntity");
  writer.pair("8", "0").pair("100", "AcDbBlockBegin").pair("2", "PART").pair("70", "0");
  writer.pair("10", "0.0").pair("20", "0.0").pair("30", "0.0").pair("3", "PART").pair("1", "");
  for (auto& face : part) {
    face = randomFace();
    writer.pair("0", "3DFACE").pair("5", hex()).pair("330", "1F").pair("100", "AcDbEntity");
    writer.pair("8", "0").pair("100", "AcDbFace");
    corners(face);
  }
  writer.pair("0", "ENDBLK").pair("5", hex()).pair("330", "1F").pair("100", "AcDbEntity");
  writer.pair("8", "0").pair("100", "AcDbBlockEnd").pair("0", "ENDSEC");
  writer.pair("0", "SECTION").pair("2", "ENTITIES");
  twin.begin();

  const std::uint64_t trailerBytes = DxfWriter(options.crlf).end().text().size();
  bool ok = true;
  std::uint64_t entity = 0;
  auto flush = [&](bool always) {
    if (always || writer.text().size() >= kFlushSize) {
      summary.bytes += writer.text().size();
      ok = writer.flushTo(file) && ok;
    }
    if (fixedTwin == nullptr) {
      twin.clear();
    } else if (always || twin.text().size() >= kFlushSize) {
      ok = twin.flushTo(fixedTwin) && ok;
    }
  };
  for (;; ++entity) {
    if (options.targetBytes != 0) {
      if (summary.bytes + writer.text().size() + trailerBytes >= options.targetBytes) break;
    } else if (summary.faces >= options.faces) {
      break;
    }
    const auto slot = static_cast<std::int32_t>(entity % static_cast<std::uint64_t>(options.colors));
    const std::int32_t color = paletteColor(options, slot);
    if (entity % kInsertEvery == kInsertEvery - 1) {
      const Corner at{coordinate(), coordinate(), coordinate()};
      writer.pair("0", "INSERT").pair("5", hex()).pair("330", "1F").pair("100", "AcDbEntity");
      writer.pair("8", layerName(slot)).pair("100", "AcDbBlockReference").pair("2", "PART");
      writer.pair("10", fixed4(at.x)).pair("20", fixed4(at.y)).pair("30", fixed4(at.z));
      for (const auto& face : part) {
        std::array<Corner, 4> placed = face;
        for (Corner& k : placed) k = {k.x + at.x, k.y + at.y, k.z + at.z};
        twin.face(color, placed, layerName(slot));
      }
      summary.faces += kPartFaces;
    } else {
      const std::array<Corner, 4> face = randomFace();
      writer.pair("0", "3DFACE").pair("5", hex()).pair("330", "1F").pair("100", "AcDbEntity");
      writer.pair("8", layerName(slot)).pair("100", "AcDbFace");
      corners(face);
      twin.face(color, face, layerName(slot));
      ++summary.faces;
    }
    flush(false);
  }
  writer.end();
  twin.end();
  flush(true);
  summary.ok = ok;
  summary.colors = options.colors;
  return summary;
}

}  // namespace facetor::tools
