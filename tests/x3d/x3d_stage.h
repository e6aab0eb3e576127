#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "documents.h"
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

  /// Hands the buffer to the sink and returns the lines written.
  std::vector<std::string> lines() {
    EXPECT_TRUE(out.finish());
    return documentLines(sink.text);
  }

  DxfScanner dxf;
  ColorTable table;
  StringSink sink;
  OutputBuffer out{sink};
};

}  // namespace facetor::testing
