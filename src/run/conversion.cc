#include "run/conversion.h"

#include "dxf/survey.h"
#include "materials/pseudo_random.h"
#include "x3d/document.h"

namespace facetor {

Result Conversion::open(const std::string& dxfPath) {
  dxfPath_ = dxfPath;
  if (!dxf_.open(dxfPath)) return {Failure::CantOpenDxf, 0, 0};
  return survey();
}

Result Conversion::open(std::unique_ptr<ByteSource> source, const std::string& dxfPath) {
  dxfPath_ = dxfPath;
  dxf_.open(std::move(source));
  return survey();
}

Result Conversion::survey() {
  index_.clear();
  SurveyResult found = surveyColors(dxf_, &index_);
  surveyed_ = std::move(found.colors);
  dxf_.restart();
  dxf_.setFaceColor(-1);
  return found;
}

void Conversion::prepareMaterials(std::uint32_t randomSeed, const MaterialOverrides& overrides) {
  PseudoRandom random;
  random.seed(randomSeed);
  colors_ = buildMaterials(surveyed_, random);
  overrideMaterials(colors_, overrides);
}

ConversionResult Conversion::write(ByteSink& out, const Settings& settings,
                                   const std::function<LocalTime()>& localTime) {
  ConversionResult result = writeX3dDocument(dxf_, dxfPath_, colors_, settings, localTime, out, &index_);
  dxf_.close();
  return result;
}

ConversionResult convertDrawing(const std::string& dxfPath, ByteSink& out,
                                const ConversionOptions& options) {
  Conversion conversion;
  ConversionResult result;
  static_cast<Result&>(result) = conversion.open(dxfPath);
  if (!result) return result;
  conversion.prepareMaterials(options.randomSeed, options.settings.materials);
  return conversion.write(out, options.settings, options.localTime);
}

}  // namespace facetor
