#include "run/conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "dxf_writer.h"
#include "materials/aci_palette.h"
#include "temp_dir.h"
#include "test_streams.h"

namespace facetor {
namespace {

using testing::ChangingSource;
using testing::TempDir;

ConversionResult convert(const std::string& path, Reader reader, std::string& document) {
  ConversionOptions options;
  options.randomSeed = 7;
  options.reader = reader;
  StringSink sink;
  ConversionResult result = convertDrawing(path, sink, options);
  document = std::move(sink.text);
  return result;
}

// Drawings in the fixed layout with only an ENTITIES section and colors 1 to 255: the reader of
// any layout writes the very document of the fixed reader, random materials, single triangles,
// zeros, order of colors, counts and scale box included.
TEST(ConversionTest, BothReadersWriteTheSameDocument) {
  struct Row {
    const char* name;
    tools::DrawingOptions options;
  };
  const Row rows[] = {
      {"255 colors spread, CR LF", {.faces = 3000, .colors = 255, .spreadColors = true}},
      {"8 colors, LF", {.faces = 500, .colors = 8, .crlf = false, .seed = 5}},
      {"one face", {.faces = 1, .colors = 1, .seed = 9}},
      // Groups large enough to be written on two threads by both writers.
      {"2 colors, 20000 faces", {.faces = 20000, .colors = 2, .seed = 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string path = dir.file("drawing.dxf");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(tools::writeDrawing(file, row.options).ok);
    std::fclose(file);
    std::string fixed;
    std::string any;
    ConversionResult fixedResult = convert(path, Reader::FixedLayout, fixed);
    ConversionResult anyResult = convert(path, Reader::AnyLayout, any);
    ASSERT_TRUE(fixedResult);
    ASSERT_TRUE(anyResult);
    EXPECT_EQ(anyResult.triangles, fixedResult.triangles);
    EXPECT_EQ(anyResult.linesParsed, fixedResult.linesParsed);
    EXPECT_TRUE(any == fixed);  // no dump of two large documents
  }
}

// The palette gives colors 1 to 255 their palette material unless a settings pair names one;
// the colors of the fixed reader that have no palette color keep theirs.
TEST(ConversionTest, PaletteMaterialsBelowTheSettingsPairs) {
  tools::DxfWriter writer;
  writer.begin();
  for (int color : {-2, 0, 1, 30, 200}) writer.face(color, {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}});
  writer.end();
  MaterialOverrides overrides;
  overrides[30] = "diffuseColor='1 1 1'";

  Conversion plain;
  ASSERT_TRUE(plain.open(std::make_unique<ChangingSource>(writer.text()), "plate.dxf"));
  plain.prepareMaterials(3, overrides);
  Conversion palette;
  ASSERT_TRUE(palette.open(std::make_unique<ChangingSource>(writer.text()), "plate.dxf"));
  palette.prepareMaterials(3, overrides, Palette::StandardIndex);

  ASSERT_EQ(palette.colors().size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const ColorRecord& record = palette.colors()[i];
    SCOPED_TRACE(record.color);
    if (record.color == 1 || record.color == 200) {
      EXPECT_EQ(record.material, paletteMaterial(record.color).value());
    } else {
      EXPECT_EQ(record.material, plain.colors()[i].material);
    }
  }
}

}  // namespace
}  // namespace facetor
