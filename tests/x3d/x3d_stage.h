#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "documents.h"
#include "dxf/face_index.h"
#include "dxf/fixed_layout_faces.h"
#include "dxf/scanner.h"
#include "facetor/facetor.h"
#include "materials/color_table.h"
#include "test_streams.h"
#include "x3d/output_buffer.h"

namespace facetor::testing {

/// What the stages that write the document work on: a drawing read from memory, a color
/// table, and an output buffer into a string.
struct X3dStage {
  static constexpr std::string_view kDxfPath = "in.dxf";

  /// Reads the drawing from `source`.
  void drawing(std::unique_ptr<ByteSource> source) { dxf.open(std::move(source)); }
  /// Reads `text` as the drawing; `log` records how it was read.
  void drawing(std::string text, ReadLog* log = nullptr) {
    drawing(std::make_unique<ChangingSource>(std::move(text), log));
  }

  /// Puts `colors` (ascending) into the color table with a material each.
  void colors(std::initializer_list<std::int32_t> list) {
    table.clear();
    for (std::int32_t color : list) table.push_back({color, "diffuseColor='1 1 1'"});
  }

  /// The faces of the drawing for the colors of the table, each pass reading the whole
  /// drawing; anew on every call.
  FaceSource& faces() {
    std::vector<std::int32_t> order;
    for (const ColorRecord& record : table) order.push_back(record.color);
    source_ = std::make_unique<FixedLayoutFaces>(dxf, noIndex_, std::move(order));
    return *source_;
  }

  /// Hands the buffer to the sink and returns the lines written.
  std::vector<std::string> lines() {
    EXPECT_TRUE(out.finish());
    return documentLines(sink.text);
  }

  DxfScanner dxf;
  ColorTable table;
  StringSink sink;
  OutputBuffer out{sink};

 private:
  FaceIndex noIndex_;
  std::unique_ptr<FixedLayoutFaces> source_;
};

}  // namespace facetor::testing
