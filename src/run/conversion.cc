#include "run/conversion.h"

#include <filesystem>
#include <system_error>

#include "dxf/survey.h"
#include "materials/aci_palette.h"
#include "materials/pseudo_random.h"
#include "platform/native_path.h"
#include "dxf/fixed_layout_faces.h"
#include "dxf/held_triangles.h"
#include "x3d/document.h"

namespace facetor {

Result Conversion::open(const std::string& dxfPath, bool anyLayout) {
  dxfPath_ = dxfPath;
  if (!anyLayout) {
    if (!dxf_.open(dxfPath)) return {Failure::CantOpenDxf, 0, 0};
    return survey();
  }
  std::error_code error;
  std::unique_ptr<FileSource> file;
  if (std::filesystem::is_regular_file(nativePath(dxfPath), error)) {
    file = FileSource::open(dxfPath);
  }
  if (file == nullptr) return {Failure::CantOpenDxf, 0, 0};
  return readWhole(std::move(file));
}

Result Conversion::open(std::unique_ptr<ByteSource> source, const std::string& dxfPath,
                        bool anyLayout) {
  dxfPath_ = dxfPath;
  if (anyLayout) return readWhole(std::move(source));
  dxf_.open(std::move(source));
  return survey();
}

Result Conversion::readWhole(std::unique_ptr<ByteSource> source) {
  held_ = std::make_unique<KeptFaces>();
  AnyLayoutResult read = readAnyLayout(std::move(source), *held_);
  heldLineCount_ = read.count;
  surveyed_ = read ? HeldTriangles::colorsOf(*held_) : std::vector<std::int32_t>();
  if (!read) held_.reset();
  return read;
}

Result Conversion::survey() {
  index_.clear();
  SurveyResult found = surveyColorsOnTwoThreads(dxf_, &index_);
  surveyed_ = std::move(found.colors);
  dxf_.restart();
  return found;
}

void Conversion::prepareMaterials(std::uint32_t randomSeed, const MaterialOverrides& overrides,
                                  bool aciPalette) {
  PseudoRandom random;
  random.seed(randomSeed);
  colors_ = buildMaterials(surveyed_, random);
  if (aciPalette) {
    for (ColorRecord& record : colors_) {
      if (std::optional<std::string> material = paletteMaterial(record.color)) {
        record.material = std::move(*material);
      }
    }
  }
  overrideMaterials(colors_, overrides);
}

ConversionResult Conversion::write(ByteSink& out, const Settings& settings,
                                   const std::function<LocalTime()>& localTime) {
  if (held_ != nullptr) {
    HeldTriangles faces(*held_, heldLineCount_);
    ConversionResult result = writeX3dDocument(faces, dxfPath_, colors_, settings, localTime, out);
    held_.reset();
    return result;
  }
  std::vector<std::int32_t> order;
  for (const ColorRecord& record : colors_) order.push_back(record.color);
  FixedLayoutFaces faces(dxf_, index_, std::move(order));
  ConversionResult result = writeX3dDocument(faces, dxfPath_, colors_, settings, localTime, out);
  dxf_.close();
  return result;
}

ConversionResult convertDrawing(const std::string& dxfPath, ByteSink& out,
                                const ConversionOptions& options) {
  Conversion conversion;
  ConversionResult result;
  static_cast<Result&>(result) = conversion.open(dxfPath, options.settings.readAnyLayout);
  if (!result) return result;
  conversion.prepareMaterials(options.randomSeed, options.settings.materials,
                              options.settings.aciPalette);
  return conversion.write(out, options.settings, options.localTime);
}

}  // namespace facetor
