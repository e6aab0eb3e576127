#include "run/conversion.h"

#include <filesystem>
#include <system_error>

#include "dxf/survey.h"
#include "materials/aci_palette.h"
#include "materials/pseudo_random.h"
#include "platform/native_path.h"
#include "x3d/document.h"
#include "x3d/kept_face_groups.h"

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
  kept_ = std::make_unique<TrianglesByColor>();
  AnyLayoutResult read = readAnyLayout(std::move(source), *kept_);
  keptCount_ = read.count;
  surveyed_ = read ? keptColors(*kept_) : std::vector<std::int32_t>();
  if (!read) kept_.reset();
  return read;
}

Result Conversion::survey() {
  index_.clear();
  SurveyResult found = surveyColorsOnTwoThreads(dxf_, &index_);
  surveyed_ = std::move(found.colors);
  dxf_.restart();
  dxf_.setFaceColor(-1);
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
  if (kept_ != nullptr) {
    ConversionResult result = writeX3dDocument(
        dxfPath_, colors_, settings, localTime, out,
        [&](OutputBuffer& text) { return writeKeptFaceGroups(*kept_, colors_, text); },
        [&] { return keptCount_; });
    kept_.reset();
    return result;
  }
  ConversionResult result = writeX3dDocument(dxf_, dxfPath_, colors_, settings, localTime, out,
                                               &index_);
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
