#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dxf/any_layout_reader.h"
#include "dxf/byte_source.h"
#include "dxf/counting_source.h"
#include "dxf/face_index.h"
#include "dxf/scanner.h"
#include "facetor/facetor.h"
#include "materials/color_table.h"

namespace facetor {

/// One drawing on its way to a document, in the steps the program takes with prompts between
/// them: open and survey the drawing, give its colors their materials, write the document.
class Conversion {
 public:
  /// Opens the drawing at `dxfPath` (a regular file) and surveys its colors. Fails with
  /// CantOpenDxf or as the survey does. With the reader of any layout the drawing is read whole
  /// instead, its triangles held in memory, and fails as that reader does. For the scene as
  /// drawn the corners are read in double precision and measured from an origin near the
  /// drawing, and the box that holds them is found on the way. `progress`, when given, hears
  /// of the bytes read while the drawing is surveyed or read.
  Result open(const std::string& dxfPath, Reader reader = Reader::FixedLayout,
              Scene scene = Scene::Classic,
              const std::function<void(const Progress&)>& progress = {});
  /// As open(path), reading the drawing from `source`; `dxfPath` names it in the document.
  Result open(std::unique_ptr<ByteSource> source, const std::string& dxfPath,
              Reader reader = Reader::FixedLayout, Scene scene = Scene::Classic,
              const std::function<void(const Progress&)>& progress = {});

  /// Gives every color in use its material: the built-in one, a random one drawn from
  /// `randomSeed`, the standard index palette's (colors 1 to 255), or the one `overrides`
  /// names.
  void prepareMaterials(std::uint32_t randomSeed, const MaterialOverrides& overrides,
                        Palette palette = Palette::Builtin);

  /// Writes the document into `out` with the options' scene switches, settings record and
  /// clock, and closes the drawing.
  ConversionResult write(ByteSink& out, const ConversionOptions& options);

  const ColorTable& colors() const { return colors_; }
  /// What the reader of any layout found in the drawing besides its triangles, after open()
  /// with it, converted or refused; nothing with the fixed reader.
  const DrawingContents& contents() const { return contents_; }

  /// The bytes the survey's index of the faces may take; set before open(). Past it, and
  /// with a budget of 0, every pass reads the whole drawing.
  void setIndexBudget(std::size_t bytes) { index_ = FaceIndex(bytes); }
  /// True when the passes will read the faces through the survey's index.
  bool indexed() const { return index_.usable(); }

 private:
  Result survey(Scene scene);
  Result readWhole(std::unique_ptr<ByteSource> source, Scene scene);
  std::unique_ptr<ByteSource> counted(std::unique_ptr<ByteSource> source,
                                      const std::function<void(const Progress&)>& progress);

  std::string dxfPath_;
  DxfScanner dxf_;
  FaceIndex index_;
  std::vector<std::int32_t> surveyed_;
  CornerBox surveyedBox_;
  std::unique_ptr<TrianglesByColor> held_;  // the triangles of a drawing read whole
  std::int32_t heldLineCount_ = 0;
  DrawingContents contents_;
  ColorTable colors_;
  std::shared_ptr<ReadCount> readCount_;  // null when nobody hears of the progress
};

}  // namespace facetor
